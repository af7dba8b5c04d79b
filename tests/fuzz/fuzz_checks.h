#pragma once
// What every fuzz target checks beyond the sanitizers: a message made from
// hostile input still carries no control byte to the terminal.

#include <cstdlib>
#include <string>

namespace foliara::fuzz {

inline void requirePrintable(const std::string& message) {
    for (char c : message) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) std::abort();
    }
}

}  // namespace foliara::fuzz
