#pragma once
// A measured reflectance and/or transmittance spectrum on the model's grid of
// 421 samples (400..2500 nm in 5 nm steps), as the readers of data/ make it
// and the fit reads it.

#include <cmath>
#include <string>

#include "model/wavelength_grid.h"

namespace foliara {

// At least this many grid samples must carry a value of R or T.
inline constexpr int kMinimumMeasuredSamples = 20;

// One quantity on the grid: value[i] and sigma[i] of sample i, NaN where
// there is none. sigma is NaN everywhere unless the source gave sigmas.
struct GridSeries {
    SampleArray value;
    SampleArray sigma;
    bool present = false;   // the source has this quantity at all
    bool hasSigma = false;  // and standard deviations for it
};

struct MeasuredSpectrum {
    std::string source;  // a file name, or "TABLE row N"
    GridSeries reflectance;
    GridSeries transmittance;
    // What the source measured, before it was laid on the grid: its
    // wavelengths with a usable value, their number and their range in nm
    // (0 where the reader does not say).
    int measuredWavelengths = 0;
    double firstWavelength = 0;
    double lastWavelength = 0;
};

// The number of grid samples that carry R, T or both.
inline int measuredSampleCount(const MeasuredSpectrum& spectrum) {
    int count = 0;
    for (int i = 0; i < kSampleCount; ++i)
        if (!std::isnan(spectrum.reflectance.value[i]) || !std::isnan(spectrum.transmittance.value[i]))
            ++count;
    return count;
}

}  // namespace foliara
