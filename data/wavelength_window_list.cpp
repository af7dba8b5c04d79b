/*
 * Reads each item of the list as two numbers around its first colon, and throws at the first that
 * fails, so a caller gets the windows in text order or none.
 */
#include "data/wavelength_window_list.h"

#include "text/list_items.h"
#include "text/number_text.h"
#include "text/quoted_input.h"

namespace foliara {

WindowListError::WindowListError(std::string p, bool r)
    : Error(ErrorKind::Refused, quotedInput(p) + (r ? " ends before it starts" : " is not a window FIRST:LAST in nm")),
      part(std::move(p)), reversed(r) {}

std::vector<WavelengthWindow> parseWindowList(std::string_view text) {
    std::vector<WavelengthWindow> windows;
    for (std::string_view part : listItems(text)) {
        auto colon = part.find(':');
        WavelengthWindow window{};
        // Without the npos test, colon + 1 would wrap to 0 and "1340" would pass as 1340:1340.
        if (colon == std::string_view::npos || !parseFiniteDecimal(part.substr(0, colon), window.first) ||
            !parseFiniteDecimal(part.substr(colon + 1), window.last))
            throw WindowListError{std::string(part), false};
        if (window.first > window.last) throw WindowListError{std::string(part), true};
        windows.push_back(window);
    }
    return windows;
}

}  // namespace foliara
