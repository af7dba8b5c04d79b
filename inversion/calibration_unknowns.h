#pragma once
// What a calibration estimates and what it holds: the entries of the spectra
// held (the settings' held entries, the spectra not free, the zero entries,
// and an anchor for the scale of a spectrum no leaf measures the weight of),
// and whether the diameter can be told apart from the spectra.

#include <span>
#include <string>
#include <vector>

#include "inversion/calibration.h"
#include "inversion/calibration_coefficients.h"

namespace foliara {

struct CalibrationUnknowns {
    SpectrumMask held{};
    bool diameterFree = false;
    int freeCoefficients = 0;  // the free entries, and the diameter where free
    std::vector<std::string> notes;  // the decisions taken, in words
};

// Throws CalibrationError where, at some wavelength, the leaves are no more
// than the free coefficients.
CalibrationUnknowns calibrationUnknownsOf(std::span<const MeasuredLeaf> leaves, const SampleCoefficients& start,
                                          const CalibrationSettings& settings);

}  // namespace foliara
