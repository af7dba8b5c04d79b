#pragma once
// The residuals a fit minimises: which samples of R and T of a measured
// spectrum it uses, with their measured values and weights.

#include <cstddef>
#include <vector>

#include "inversion/fit_settings.h"
#include "model/measured_spectrum.h"

namespace foliara {

struct FitSample {
    int offset;       // of the model value in one leaf's batch results (quantity * 421 + sample)
    double measured;
    double weight;    // 1 / sigma, or 1 without sigmas
    bool transmittance;
};

struct FitSamples {
    std::vector<FitSample> samples;
    int reflectanceCount = 0;
    int transmittanceCount = 0;
    // Every used sample has a sigma: the weighted residuals are in units of
    // their standard deviations and need no estimated variance.
    bool weighted = false;
};

// The samples the settings choose from the spectrum; throws FitSettingsError
// when it lacks a quantity the settings ask for, or keeps no more samples
// than `freeCount`.
FitSamples selectSamples(const MeasuredSpectrum& spectrum, const FitSettings& settings,
                         std::size_t freeCount);

}  // namespace foliara
