#pragma once
// A closed window of wavelengths in nm, such as a water band a fit leaves out.

namespace foliara {

struct WavelengthWindow {
    double first;
    double last;

    bool operator==(const WavelengthWindow&) const = default;
};

}  // namespace foliara
