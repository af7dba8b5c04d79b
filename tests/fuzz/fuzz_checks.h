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

// Printable as it stands on a terminal: besides no control byte, well-formed
// UTF-8 with no C1 control (U+0080..U+009F) and none of the marks that
// reorder the text around them (U+061C, U+200E, U+200F, U+202A..U+202E,
// U+2066..U+2069).
inline void requireTerminalSafe(const std::string& message) {
    requirePrintable(message);
    for (std::size_t k = 0; k < message.size();) {
        auto byte = [&](std::size_t at) { return static_cast<unsigned char>(message[at]); };
        std::size_t length = byte(k) < 0x80 ? 1 : byte(k) >= 0xF0 ? 4 : byte(k) >= 0xE0 ? 3 : byte(k) >= 0xC0 ? 2 : 0;
        if (length == 0 || k + length > message.size()) std::abort();
        char32_t code = length == 1 ? byte(k) : byte(k) & (0x7F >> length);
        for (std::size_t j = 1; j < length; ++j) {
            if ((byte(k + j) & 0xC0) != 0x80) std::abort();
            code = (code << 6) | (byte(k + j) & 0x3F);
        }
        bool reorders = code == 0x061C || code == 0x200E || code == 0x200F ||
                        (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
        if ((code >= 0x80 && code < 0xA0) || reorders) std::abort();
        k += length;
    }
}

}  // namespace foliara::fuzz
