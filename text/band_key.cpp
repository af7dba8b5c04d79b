/*
 * Builds the key in one pass, judging each zero by the key so far.
 */
#include "text/band_key.h"

#include <cctype>

namespace foliara {

std::string bandKey(std::string_view name) {
    std::string key;
    for (std::size_t k = 0; k < name.size(); ++k) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(name[k])));
        // In "B00" the first zero is dropped and the last stays, giving "b0".
        bool leadingZero = c == '0' && k + 1 < name.size() &&
                           std::isdigit(static_cast<unsigned char>(name[k + 1])) &&
                           (key.empty() || !std::isdigit(static_cast<unsigned char>(key.back())));
        if (!leadingZero) key += c;
    }
    return key;
}

}  // namespace foliara
