#pragma once
// The model's own error: what remains between measured leaves and the model
// at their measured contents, per sample of R and T, as a standard
// deviation, and how far along the wavelength it stays correlated. A
// calibration estimates it from held-out leaves; a fit adds its variance to
// the measurement's.

#include <cmath>

#include "model/wavelength_grid.h"

namespace foliara {

struct ModelErrorSpectrum {
    SampleArray reflectance{};    // standard deviation at each sample
    SampleArray transmittance{};
    // e-folding length in nm of the correlation between samples: lag-1
    // correlation rho = exp(-5 nm / length).
    double correlationReflectance = 0;
    double correlationTransmittance = 0;
    bool present = false;

    bool operator==(const ModelErrorSpectrum&) const = default;
};

// The lag-1 correlation of neighbouring samples spacingNm apart (the grid's
// step by default) for a correlation length.
inline double neighbourCorrelation(double lengthNm, double spacingNm = kWavelengthStep) {
    return lengthNm > 0 ? std::exp(-spacingNm / lengthNm) : 0.0;
}

}  // namespace foliara
