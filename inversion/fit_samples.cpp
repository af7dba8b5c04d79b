#include "inversion/fit_samples.h"

#include <cmath>
#include <string>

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
    if ((needR && !hasR) || (needT && !hasT)) {
        FitSettingsError error{FitRule::QuantityMissing};
        error.quantity = needR && !hasR ? FitQuantity::Reflectance : FitQuantity::Transmittance;
        error.source = spectrum.source;
        throw error;
    }
    FitSamples selected;
    // Batch results hold Rinf, R, T in that order.
    if (useR) addSeries(spectrum.reflectance, 1, false, settings, selected, selected.reflectanceCount);
    if (useT) addSeries(spectrum.transmittance, 2, true, settings, selected, selected.transmittanceCount);
    selected.weighted = (!useR || spectrum.reflectance.hasSigma) && (!useT || spectrum.transmittance.hasSigma);
    if (selected.samples.size() <= freeCount) {
        FitSettingsError error{FitRule::TooFewSamples};
        error.source = spectrum.source;
        error.samples = selected.samples.size();
        error.needed = freeCount + 1;
        throw error;
    }
    return selected;
}

}  // namespace foliara
