#include "data/coefficient_file.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace foliara {

bool parseNumber(std::string_view word, double& value) {
    if (word.empty()) return false;
    // strtod in the C locale reads exactly what "%lf" reads (sign, point,
    // exponent, inf, nan; "1e999" as infinity), whatever the process locale is.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    std::string text(word);
    char* end = nullptr;
    value = strtod_l(text.c_str(), &end, cLocale);
    return end == text.c_str() + text.size();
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
