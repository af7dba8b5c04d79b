#pragma once
// A list of wavelength windows as text, "1340:1460,1790:1960" (nm, FIRST:LAST,
// comma-separated; blanks around the numbers and empty parts are allowed), as
// the command line, Python and the Fit dialog take it.

#include <string>
#include <string_view>
#include <vector>

#include "model/error.h"
#include "model/wavelength_window.h"

namespace foliara {

// A part of the text that is not a window: its text, and whether it is a
// window whose ends are reversed rather than not a window at all.
struct WindowListError : Error {
    WindowListError(std::string part, bool reversed);

    std::string part;
    bool reversed = false;
};

// Throws WindowListError at the first bad part.
std::vector<WavelengthWindow> parseWindowList(std::string_view text);

}  // namespace foliara
