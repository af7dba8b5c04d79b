#pragma once
// The coefficients of the five spectra as the calibration carries them: one
// row a sample, one column a spectrum (kAbsorbers order), so that the
// coefficients of one wavelength are one block for the solver.

#include <array>
#include <cstddef>
#include <vector>

#include "inversion/calibration.h"
#include "model/absorption_coefficients.h"
#include "model/leaf_parameters.h"

namespace foliara {

using SampleCoefficients = std::vector<std::array<double, kSpectrumCount>>;  // [sample][spectrum]

inline SampleCoefficients coefficientsOf(const CoefficientSpectra& spectra) {
    SampleCoefficients K(static_cast<std::size_t>(kSampleCount));
    for (std::size_t i = 0; i < K.size(); ++i)
        for (std::size_t j = 0; j < kSpectrumCount; ++j) K[i][j] = (spectra.*kAbsorbers[j].spectrum)[i];
    return K;
}

inline CoefficientSpectra spectraOf(const SampleCoefficients& K) {
    CoefficientSpectra spectra;
    for (std::size_t i = 0; i < K.size(); ++i)
        for (std::size_t j = 0; j < kSpectrumCount; ++j) (spectra.*kAbsorbers[j].spectrum)[i] = K[i][j];
    return spectra;
}

// The parameter-table index of the weight of spectrum j.
inline std::size_t weightIndex(std::size_t j) {
    for (std::size_t k = 0; k < kParameterTable.size(); ++k)
        if (kParameterTable[k].member == kAbsorbers[j].weight) return k;
    return 0;
}

}  // namespace foliara
