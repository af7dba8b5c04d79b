#include "text/number_text.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

#include "text/trimmed_text.h"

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

bool parseFiniteDecimal(std::string_view text, double& value) {
    text = trimmed(text);
    if (text.starts_with('+')) text.remove_prefix(1);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty() && std::isfinite(value);
}

}  // namespace foliara
