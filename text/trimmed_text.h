#pragma once
// A cell or an argument without the blanks around it. Each reader says
// which characters are blanks to it: spaces and tabs, and for a line read
// whole the carriage return (and newline) that ends it.

#include <string_view>

namespace foliara {

inline std::string_view trimmed(std::string_view text, std::string_view blanks = " \t") {
    auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

}  // namespace foliara
