#include "data/coefficient_file.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "data/quoted_input.h"

namespace foliara {

bool parseNumber(std::string_view word, double& value) {
    if (word.empty()) return false;
    // from_chars rounds as strtod does and needs no copy nor locale; whatever
    // it does not read whole or reads as a non-finite value (a leading "+",
    // hexadecimal, "1e999", a NaN's payload) goes to strtod, so that every
    // word gives the double that "%lf" gives.
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error == std::errc() && end == word.data() + word.size() && std::isfinite(value))
        return true;
    // strtod in the C locale reads exactly what "%lf" reads (sign, point,
    // exponent, inf, nan; "1e999" as infinity), whatever the process locale is.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    std::string text(word);
    char* stop = nullptr;
    value = strtod_l(text.c_str(), &stop, cLocale);
    return stop == text.c_str() + text.size();
}

namespace {

// The white space of "%lf" and of operator>> in the C locale.
bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Stores one word as the next number; false (with the reason) when it refuses the file.
bool storeNumber(const std::string& word, CoefficientSlots& spectrum, CoefficientRead& result) {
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
    if (!word.empty()) storeNumber(word, spectrum, result);
    return result;
}

}  // namespace foliara
