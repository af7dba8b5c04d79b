#include "inversion/fit_samples.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "model/batch_engine.h"

namespace foliara {
namespace {

bool isExcluded(const FitSettings& settings, int sample) {
    double nm = wavelengthOf(sample);
    for (const WavelengthWindow& window : settings.exclude)
        if (nm >= window.first && nm <= window.last) return true;
    return false;
}

bool hasValues(const GridSeries& series) {
    for (int i = 0; i < kSampleCount; ++i)
        if (!std::isnan(series.value[i])) return true;
    return false;
}

void addSeries(const GridSeries& series, int quantity, bool transmittance,
               const FitSettings& settings, FitSamples& selected, int& count) {
    for (int i = 0; i < kSampleCount; ++i) {
        if (std::isnan(series.value[i]) || isExcluded(settings, i)) continue;
        double weight = series.hasSigma ? 1 / series.sigma[i] : 1;
        selected.samples.push_back({quantity * kSampleCount + i, series.value[i], weight, transmittance});
        ++count;
    }
}

// The value at sample i of the least-squares parabola through the five
// samples around it (weights -3, 12, 17, 12, -3 over 35). A thinned spectrum
// whose values are smoothed so keeps what the samples between its own say
// about the noise, and so ranks two basins of a long valley as the whole
// spectrum does (the samples alone often rank them the other way round);
// a parabola leaves the curvature of the spectrum, at the red edge, as it
// is. The sample itself where a neighbour is missing.
double smoothedAt(const double* values, int i) {
    constexpr double kWeights[5] = {-3.0 / 35, 12.0 / 35, 17.0 / 35, 12.0 / 35, -3.0 / 35};
    if (i < 2 || i + 2 >= kSampleCount) return values[i];
    double sum = 0;
    for (int d = -2; d <= 2; ++d) {
        if (std::isnan(values[i + d])) return values[i];
        sum += kWeights[d + 2] * values[i + d];
    }
    return sum;
}

}  // namespace

FitSamples selectSamples(const MeasuredSpectrum& spectrum, const FitSettings& settings,
                         std::size_t freeCount) {
    bool hasR = hasValues(spectrum.reflectance);
    bool hasT = hasValues(spectrum.transmittance);
    bool useR = hasR, useT = hasT;
    switch (settings.use) {
    case FitQuantities::Available: break;
    case FitQuantities::Reflectance: useT = false; break;
    case FitQuantities::Transmittance: useR = false; break;
    case FitQuantities::Both: break;
    }
    bool needR = settings.use == FitQuantities::Reflectance || settings.use == FitQuantities::Both;
    bool needT = settings.use == FitQuantities::Transmittance || settings.use == FitQuantities::Both;
    if ((needR && !hasR) || (needT && !hasT))
        throw FitSettingsError{spectrum.source + ": has no " +
                               std::string(needR && !hasR ? "reflectance" : "transmittance") +
                               " to fit"};
    FitSamples selected;
    // Batch results hold Rinf, R, T in that order.
    if (useR) addSeries(spectrum.reflectance, 1, false, settings, selected, selected.reflectanceCount);
    if (useT) addSeries(spectrum.transmittance, 2, true, settings, selected, selected.transmittanceCount);
    selected.weighted = (!useR || spectrum.reflectance.hasSigma) && (!useT || spectrum.transmittance.hasSigma);
    if (selected.samples.size() <= freeCount)
        throw FitSettingsError{spectrum.source + ": " + std::to_string(selected.samples.size()) +
                               " samples left to fit " + std::to_string(freeCount) +
                               " free parameters; it needs more samples than parameters"};
    return selected;
}

std::vector<int> everyNthSample(int stride) {
    std::vector<int> samples;
    for (int i = 0; i < kSampleCount; i += stride) samples.push_back(i);
    return samples;
}

FitSamples thinnedSamples(const FitSamples& samples, int stride) {
    // The measured values by quantity and sample, NaN where not selected.
    std::vector<double> measured(static_cast<std::size_t>(kBatchQuantities) * kSampleCount,
                                 std::numeric_limits<double>::quiet_NaN());
    for (const FitSample& s : samples.samples) measured[static_cast<std::size_t>(s.offset)] = s.measured;
    const int kept = static_cast<int>(everyNthSample(stride).size());
    FitSamples thinned;
    thinned.weighted = samples.weighted;
    for (const FitSample& s : samples.samples) {
        const int quantity = s.offset / kSampleCount, i = s.offset % kSampleCount;
        if (i % stride != 0) continue;
        const double* series = measured.data() + static_cast<std::ptrdiff_t>(quantity) * kSampleCount;
        thinned.samples.push_back({quantity * kept + i / stride, smoothedAt(series, i), s.weight,
                                   s.transmittance});
        ++(s.transmittance ? thinned.transmittanceCount : thinned.reflectanceCount);
    }
    return thinned;
}

}  // namespace foliara
