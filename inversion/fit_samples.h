#pragma once
// The residuals a fit minimises: which measured values of R and T it uses,
// one residual each, with the band of the model that each one meets and its
// weight.

#include <cstddef>
#include <memory>
#include <vector>

#include "inversion/fit_settings.h"
#include "model/measured_spectrum.h"

namespace foliara {

struct FitSample {
    int offset;       // of the band's first grid sample in one leaf's batch results (quantity * 421 + sample)
    int band;         // in FitSamples::bands
    double measured;
    double weight;    // 1 / sigma, or 1 without sigmas
    bool transmittance;
};

// The model's value of a sample's band, from one leaf's batch results.
inline double bandValue(const FitSample& sample, const Band& band, const double* leafResults) {
    const double* x = leafResults + sample.offset;
    if (band.weights.size() == 1) return band.weights[0] * x[0];  // a grid sample: its very double
    double sum = 0;
    for (std::size_t k = 0; k < band.weights.size(); ++k) sum += band.weights[k] * x[k];
    return sum;
}

struct FitSamples {
    std::vector<FitSample> samples;
    // The bands the samples measured: the spectrum's, or the grid's.
    std::shared_ptr<const BandSet> bands;
    const Band& bandOf(const FitSample& sample) const { return bands->bands[static_cast<std::size_t>(sample.band)]; }
    double modelValue(const FitSample& sample, const double* leafResults) const {
        return bandValue(sample, bandOf(sample), leafResults);
    }
    int reflectanceCount = 0;
    int transmittanceCount = 0;
    // Every used sample has a sigma: the weighted residuals are in units of
    // their standard deviations and need no estimated variance.
    bool weighted = false;
    // With the model's error: the samples over the number of independent
    // samples their correlation along the wavelength leaves, by which the
    // covariance of independent samples is multiplied.
    double varianceInflation = 1;
    // The surface reflectance added to the model's R: estimated (free, where
    // R samples are used) or `surfaceValue`.
    bool surfaceFree = false;
    double surfaceValue = 0;
};

// The samples the settings choose from the spectrum; throws FitSettingsError
// when it lacks a quantity the settings ask for, or keeps no more samples
// than `freeCount`.
FitSamples selectSamples(const MeasuredSpectrum& spectrum, const FitSettings& settings,
                         std::size_t freeCount);

}  // namespace foliara
