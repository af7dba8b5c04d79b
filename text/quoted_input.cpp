#include "text/quoted_input.h"

namespace foliara {
namespace {

// The bidirectional marks that reorder the characters around them on the
// screen: ALM, LRM, RLM, the embeddings and overrides LRE..RLO, the isolates
// LRI..PDI.
bool reordersText(char32_t code) {
    return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}

void appendEscaped(std::string& out, unsigned char c) {
    switch (c) {
        case '\t': out += "\\t"; return;
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '"': out += "\\\""; return;
        case '\\': out += "\\\\"; return;
        default: break;
    }
    if (c >= 0x20 && c < 0x7F) {
        out += static_cast<char>(c);
        return;
    }
    constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

// The length of the well-formed UTF-8 sequence of a printable character
// beyond ASCII (U+00A0 on: no C1 control) at the start of text, else 0.
std::size_t printableSequence(std::string_view text) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    std::size_t length = byte(0) >= 0xF0 ? 4 : byte(0) >= 0xE0 ? 3 : byte(0) >= 0xC0 ? 2 : 0;
    if (length == 0 || text.size() < length) return 0;
    char32_t code = byte(0) & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(k) & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};  // else an overlong form
    bool valid = code >= kSmallest[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    return valid && code >= 0xA0 && !reordersText(code) ? length : 0;
}

}  // namespace

std::string terminalText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t k = 0; k < text.size();) {
        auto c = static_cast<unsigned char>(text[k]);
        std::size_t length = printableSequence(text.substr(k));
        if (length > 0) {
            out.append(text.substr(k, length));
            k += length;
        } else if (c >= 0x20 && c < 0x7F) {  // a backslash and a quote too
            out += static_cast<char>(c);
            ++k;
        } else {
            appendEscaped(out, c);
            ++k;
        }
    }
    return out;
}

std::string quotedInput(std::string_view text) {
    std::string out = "\"";
    std::size_t k = 0;
    while (k < text.size() && k < kQuotedInputLength) {
        std::size_t length = printableSequence(text.substr(k));
        if (length > 0 && k + length <= kQuotedInputLength) {
            out.append(text.substr(k, length));
            k += length;
        } else if (length > 0) {
            break;  // a character that would straddle the cut
        } else {
            appendEscaped(out, static_cast<unsigned char>(text[k++]));
        }
    }
    out += '"';
    if (k < text.size()) out += "...";
    return out;
}

}  // namespace foliara
