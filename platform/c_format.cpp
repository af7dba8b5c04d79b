/*
 * Formats in two passes, one to measure and one to print, with the calling thread switched to the
 * C locale in between and its previous locale restored before returning.
 */
#include "platform/c_format.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <locale.h>

namespace platform {

std::string FormatC(const char* format, ...) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    locale_t previous = uselocale(cLocale);
    va_list args;
    va_start(args, format);
    // Measuring uses up its argument list, so the printing pass needs another.
    va_list measure;
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    uselocale(previous);
    return text;
}

}  // namespace platform
