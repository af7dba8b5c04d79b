#pragma once
// model/: the leaf optics as pure computation, standard C++ and OpenMP only,
// no files and no messages. computeLeafSpectra below is its front door; the
// batch engine computes many leaves at once with the same steps.
//
// The three spectra of one leaf over the whole grid.

#include <array>

#include "model/absorption_coefficients.h"
#include "model/leaf_parameters.h"
#include "model/wavelength_grid.h"

namespace foliara {

struct LeafSpectra {
    std::array<int, kSampleCount> wavelength{};  // nm, 400 + 5*i once computed
    SampleArray infiniteReflectance{};
    SampleArray reflectance{};
    SampleArray transmittance{};
};

// computeLeafOptics at every sample. Pure: reads its arguments only.
LeafSpectra computeLeafSpectra(const LeafParameters& parameters, const CoefficientSpectra& spectra);

}  // namespace foliara
