#pragma once
// The results of the last spectral run, as the plot reads them.

#include <array>

#include "model/wavelength_grid.h"

namespace foliara {

struct LeafSpectra {
    std::array<int, kSlotCount> wavelength{};  // nm, 400 + 5*i after a run
    SampleArray infiniteReflectance{};
    SampleArray reflectance{};
    SampleArray transmittance{};
    double plotMaximum = 0;  // top of the plot's value axis
};

}  // namespace foliara
