#pragma once
// The soil under a canopy from a dry and a wet spectrum of one soil:
//     soil = brightness * (moisture * wet + (1 - moisture) * dry).
// moisture (0 dry .. 1 wet) is the wet share of the soil's surface, and
// reflectances of side-by-side patches mix linearly; brightness scales the
// whole spectrum, as a lighter or darker soil of the same minerals would.

#include <cstddef>

#include "model/wavelength_grid.h"

namespace foliara {

// At one wavelength, of the dry and the wet soil's reflectances there.
inline double mixedSoilAt(double dry, double wet, double brightness, double moisture) {
    return brightness * (moisture * wet + (1 - moisture) * dry);
}

inline SampleArray mixedSoil(const SampleArray& dry, const SampleArray& wet, double brightness,
                             double moisture) {
    SampleArray soil{};
    for (std::size_t i = 0; i < soil.size(); ++i) soil[i] = mixedSoilAt(dry[i], wet[i], brightness, moisture);
    return soil;
}

}  // namespace foliara
