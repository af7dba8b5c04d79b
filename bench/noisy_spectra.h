#pragma once
// Measured spectra with a known answer, for the fit's benchmark and
// calibration: random leaves inside the ranges (cellDiameter at its
// default), their R and T with Gaussian noise added.

#include <cmath>
#include <random>
#include <string>

#include "model/batch_engine.h"
#include "model/measured_spectrum.h"

namespace foliara::bench {

inline LeafParameters randomLeaf(std::mt19937_64& random) {
    LeafParameters leaf;
    for (const ParameterInfo& info : kParameterTable)
        if (info.field != "cellDiameter")
            leaf.*info.member = std::uniform_real_distribution<double>(info.minimum, info.maximum)(random);
    return leaf;
}

// R and T of one leaf's batch results with noise of standard deviation
// `noise`, kept as they come, below zero too: a sphere's noise does that.
inline MeasuredSpectrum noisySpectrum(const double* leafResults, double noise,
                                      std::mt19937_64& random, std::string source) {
    std::normal_distribution<double> gauss(0, noise);
    MeasuredSpectrum m;
    m.source = std::move(source);
    for (int q = 1; q <= 2; ++q) {
        GridSeries& series = q == 1 ? m.reflectance : m.transmittance;
        series.present = true;
        series.sigma.fill(std::nan(""));
        for (int i = 0; i < kSampleCount; ++i)
            series.value[i] = leafResults[q * kSampleCount + i] + gauss(random);
    }
    return m;
}

}  // namespace foliara::bench
