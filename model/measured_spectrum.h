#pragma once
// A measured reflectance and/or transmittance spectrum, as the readers of
// data/ make it and the fit reads it: the values as measured, one a band of
// a band set (point samples at the measured wavelengths of a plain table,
// Gaussian bands where widths are given, a sensor's bands), and the same on
// the model's grid of 421 samples (400..2500 nm in 5 nm steps), interpolated
// between the measured wavelengths, for the pictures.

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "model/band_set.h"
#include "model/wavelength_grid.h"

namespace foliara {

// A table of point samples (no widths) needs at least this many measured
// wavelengths inside 400..2500 nm: fewer are a multispectral sensor's bands,
// which are fitted as the bands they are.
inline constexpr int kMinimumMeasuredSamples = 20;

// Every sample absent: what a spectrum holds before anything is read into it.
constexpr SampleArray absentSamples() {
    SampleArray samples{};
    samples.fill(std::numeric_limits<double>::quiet_NaN());
    return samples;
}

// One quantity on the grid: value[i] and sigma[i] of sample i, NaN where
// there is none. sigma is NaN everywhere unless the source gave sigmas.
struct GridSeries {
    SampleArray value = absentSamples();
    SampleArray sigma = absentSamples();
    bool present = false;   // the source has this quantity at all
    bool hasSigma = false;  // and standard deviations for it
};

// One quantity in bands: value[b] and sigma[b] of band b, NaN where there
// is none (sigma NaN everywhere without sigmas).
struct BandSeries {
    std::vector<double> value;
    std::vector<double> sigma;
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
    // What was measured. Without a band set, the grid series are the
    // measurement, sample by sample.
    std::shared_ptr<const BandSet> bands = nullptr;
    BandSeries bandReflectance = {};
    BandSeries bandTransmittance = {};
};

// The number of grid samples that carry R, T or both.
inline int measuredSampleCount(const MeasuredSpectrum& spectrum) {
    int count = 0;
    for (int i = 0; i < kSampleCount; ++i)
        if (!std::isnan(spectrum.reflectance.value[i]) || !std::isnan(spectrum.transmittance.value[i]))
            ++count;
    return count;
}

// Whether the spectrum holds one measured value at all, in its bands or on
// the grid: a no-data pixel or an empty row holds none.
inline bool hasMeasuredValues(const MeasuredSpectrum& spectrum) {
    for (const BandSeries* series : {&spectrum.bandReflectance, &spectrum.bandTransmittance})
        for (double v : series->value)
            if (!std::isnan(v)) return true;
    return measuredSampleCount(spectrum) > 0;
}

}  // namespace foliara
