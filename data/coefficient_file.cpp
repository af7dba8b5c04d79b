#include "data/coefficient_file.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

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

CoefficientRead readCoefficientFile(std::istream& stream, CoefficientSlots& spectrum) {
    CoefficientRead result;
    std::string word;
    while (stream >> word) {
        double value;
        if (!parseNumber(word, value)) {
            result.ok = false;
            result.reason = "number " + std::to_string(result.count + 1) + ", \"" +
                            word.substr(0, 40) + "\", is not a number";
            return result;
        }
        if (result.count == kCoefficientFileCapacity) {
            result.ok = false;
            result.reason = "more than " + std::to_string(kCoefficientFileCapacity) + " numbers";
            return result;
        }
        spectrum[result.count++] = value;
    }
    if (stream.bad()) {
        result.ok = false;
        result.reason = "the file could not be read";
    }
    return result;
}

}  // namespace foliara
