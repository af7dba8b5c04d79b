/*
 * Reads white-space separated numbers in blocks of 4096 bytes, so memory stays bounded whatever
 * the stream holds. Characters gather in a word that carries over from one block to the next, and
 * white space or the end of the stream hands it to storeNumber. Numbers stored before a refusal
 * stay in the caller's slots.
 */
#include "data/coefficient_file.h"

#include "text/number_text.h"
#include "text/quoted_input.h"

namespace foliara {
namespace {

// The white space of "%lf" and of operator>> in the C locale.
bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Stores one word as the next number; false (with the reason) when it refuses the file.
bool storeNumber(const std::string& word, CoefficientSlots& spectrum, CoefficientRead& result) {
    // result.count is both the next free slot and the count so far, so messages add 1. The
    // capacity test comes before the store: with 500 numbers held, another is refused and slot 500
    // is not touched.
    double value;
    result.ok = false;
    if (!parseNumber(word, value))
        result.reason = "number " + std::to_string(result.count + 1) + ", " + quotedInput(word) +
                        ", is not a number";
    else if (result.count == kCoefficientFileCapacity)
        result.reason = "more than " + std::to_string(kCoefficientFileCapacity) + " numbers";
    else
        result.ok = true;
    if (result.ok) spectrum[result.count++] = value;
    return result.ok;
}

}  // namespace

CoefficientRead readCoefficientFile(std::istream& stream, CoefficientSlots& spectrum) {
    CoefficientRead result;
    std::string word;
    std::size_t total = 0;
    char block[4096];
    // The last, partly filled block makes read fail, yet gcount still tells how many bytes
    // arrived; without that second test they would be lost.
    while (stream.read(block, sizeof block) || stream.gcount() > 0) {
        auto got = static_cast<std::size_t>(stream.gcount());
        total += got;
        if (total > kMaxCoefficientFileBytes) {
            result.ok = false;
            result.reason = "more than " + std::to_string(kMaxCoefficientFileBytes) +
                            " bytes, more than any coefficient file holds";
            return result;
        }
        for (std::size_t k = 0; k < got; ++k) {
            if (!isWhiteSpace(block[k])) {
                if (word.size() == kMaxNumberLength) {
                    result.ok = false;
                    result.reason = "number " + std::to_string(result.count + 1) + ", " +
                                    quotedInput(word) + ", is longer than " +
                                    std::to_string(kMaxNumberLength) + " characters";
                    return result;
                }
                word += block[k];
            } else if (!word.empty()) {
                if (!storeNumber(word, spectrum, result)) return result;
                word.clear();
            }
        }
        if (stream.eof()) break;
    }
    if (stream.bad()) {
        result.ok = false;
        result.reason = "the file could not be read";
        return result;
    }
    // A last number with no white space after it is still waiting in word.
    if (!word.empty()) storeNumber(word, spectrum, result);
    return result;
}

}  // namespace foliara
