/*
 * Cuts the text at its commas and turns each non-empty part into a window, throwing at the first
 * part that fails. The windows keep the order of the text and are neither sorted nor merged.
 */
#include "data/wavelength_window_list.h"

#include <charconv>
#include <cmath>

#include "data/trimmed_text.h"

namespace foliara {
namespace {

// A finite decimal number with an optional sign, all of the text.
bool readNumber(std::string_view text, double& value) {
    text = trimmed(text);
    // from_chars takes a minus sign but no plus.
    if (text.starts_with('+')) text.remove_prefix(1);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Comparing the end refuses "12nm"; isfinite refuses "inf", which from_chars reads.
    return ec == std::errc() && end == text.data() + text.size() && !text.empty() && std::isfinite(value);
}

}  // namespace

std::vector<WavelengthWindow> parseWindowList(std::string_view text) {
    std::vector<WavelengthWindow> windows;
    while (true) {
        auto comma = text.find(',');
        std::string_view part = trimmed(text.substr(0, comma));
        if (!part.empty()) {
            // Splits at the first colon, so "1:2:3" fails on "2:3".
            auto colon = part.find(':');
            WavelengthWindow window{};
            if (colon == std::string_view::npos || !readNumber(part.substr(0, colon), window.first) ||
                !readNumber(part.substr(colon + 1), window.last))
                throw WindowListError{std::string(part), false};
            // Equal ends pass, as a window of one wavelength.
            if (window.first > window.last) throw WindowListError{std::string(part), true};
            windows.push_back(window);
        }
        if (comma == std::string_view::npos) return windows;
        text.remove_prefix(comma + 1);
    }
}

}  // namespace foliara
