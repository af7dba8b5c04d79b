#include "platform/dialog_number.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <locale.h>

#include "platform/c_format.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Skips digits from position i; the number of digits skipped.
size_t skipDigits(std::string_view text, size_t& i) {
    size_t start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    return i - start;
}

// [sign] digits [. digits] or [sign] . digits, then [e|E [sign] digits]:
// what a user types as a number. Names such as "inf" or hexadecimal forms,
// which the C library would read, are not numbers to a user.
bool isDecimalNumber(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = skipDigits(text, i);
    if (i < text.size() && text[i] == '.') {
        ++i;
        digits += skipDigits(text, i);
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (skipDigits(text, i) == 0) return false;
    }
    return i == text.size();
}

double readInCLocale(const std::string& number) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(number.c_str(), nullptr, cLocale);
}

}  // namespace

namespace platform {

std::string dialogNumberText(double value) { return FormatC("%.*g", 15, value); }

std::optional<double> parseDialogNumber(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    if (!isDecimalNumber(text)) return std::nullopt;
    return readInCLocale(std::string(text));
}

}  // namespace platform
