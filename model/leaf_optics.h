#pragma once
// model/: the leaf optics as pure computation, standard C++ and OpenMP only,
// no files and no messages. computeLeafSpectra below is its front door; the
// batch engine computes many leaves at once with the same steps.
//
// The optics of a leaf: at one wavelength sample, and over the whole grid.

#include <array>

#include "model/absorption_coefficients.h"
#include "model/leaf_parameters.h"
#include "model/wavelength_grid.h"

namespace foliara {

struct LeafOptics {
    double infiniteReflectance;  // Rinf, an infinitely thick stack of leaf material
    double reflectance;          // R of the leaf
    double transmittance;        // T of the leaf
};

// From the absorption term a of one cell, the air-space determinant x, the
// thickness L in unit layers and the interface reflectances of the sample.
LeafOptics leafOpticsOfCell(double a, double x, double L, double re, double ri);

// The three results at sample index i (0..420). Pure: reads its arguments only.
LeafOptics computeLeafOptics(const LeafParameters& parameters, const CoefficientSpectra& spectra,
                             int i);

struct LeafSpectra {
    std::array<int, kSampleCount> wavelength{};  // nm, 400 + 5*i once computed
    SampleArray infiniteReflectance{};
    SampleArray reflectance{};
    SampleArray transmittance{};
};

// computeLeafOptics at every sample, the very same doubles, computed by the
// batch engine for one leaf. Pure: reads its arguments only.
LeafSpectra computeLeafSpectra(const LeafParameters& parameters, const CoefficientSpectra& spectra);

}  // namespace foliara
