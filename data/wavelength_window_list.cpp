#include "data/wavelength_window_list.h"

#include "text/list_items.h"
#include "text/number_text.h"

namespace foliara {

std::vector<WavelengthWindow> parseWindowList(std::string_view text) {
    std::vector<WavelengthWindow> windows;
    for (std::string_view part : listItems(text)) {
        auto colon = part.find(':');
        WavelengthWindow window{};
        if (colon == std::string_view::npos || !parseFiniteDecimal(part.substr(0, colon), window.first) ||
            !parseFiniteDecimal(part.substr(colon + 1), window.last))
            throw WindowListError{std::string(part), false};
        if (window.first > window.last) throw WindowListError{std::string(part), true};
        windows.push_back(window);
    }
    return windows;
}

}  // namespace foliara
