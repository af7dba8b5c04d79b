#pragma once
// The optics of one wavelength sample of a leaf.

#include "model/absorption_coefficients.h"
#include "model/leaf_parameters.h"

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

}  // namespace foliara
