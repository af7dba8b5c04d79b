#include "inversion/fit_samples.h"

#include <cmath>
#include <string>

#include "model/batch_engine.h"

namespace foliara {
namespace {

// A band is excluded with its centre.
bool isExcluded(const FitSettings& settings, double nm) {
    for (const WavelengthWindow& window : settings.exclude)
        if (nm >= window.first && nm <= window.last) return true;
    return false;
}

bool hasValues(const std::vector<double>& values) {
    for (double v : values)
        if (!std::isnan(v)) return true;
    return false;
}

void addSeries(const BandSeries& series, bool hasSigma, int quantity, bool transmittance,
               const FitSettings& settings, FitSamples& selected, int& count) {
    for (std::size_t b = 0; b < series.value.size(); ++b) {
        const Band& band = selected.bands->bands[b];
        if (std::isnan(series.value[b]) || isExcluded(settings, band.centerNm)) continue;
        double weight = hasSigma ? 1 / series.sigma[b] : 1;
        selected.samples.push_back({quantity * kSampleCount + band.first, static_cast<int>(b), series.value[b],
                                    weight, transmittance});
        ++count;
    }
}

const std::shared_ptr<const BandSet>& gridBands() {
    static const std::shared_ptr<const BandSet> grid = std::make_shared<const BandSet>(gridBandSet());
    return grid;
}

BandSeries seriesOf(const GridSeries& series) {
    return {std::vector<double>(series.value.begin(), series.value.end()),
            std::vector<double>(series.sigma.begin(), series.sigma.end())};
}

}  // namespace

FitSamples selectSamples(const MeasuredSpectrum& spectrum, const FitSettings& settings,
                         std::size_t freeCount) {
    // A spectrum made on the grid alone is measured at its samples.
    const bool onGrid = !spectrum.bands;
    const BandSeries gridR = onGrid ? seriesOf(spectrum.reflectance) : BandSeries{};
    const BandSeries gridT = onGrid ? seriesOf(spectrum.transmittance) : BandSeries{};
    const BandSeries& seriesR = onGrid ? gridR : spectrum.bandReflectance;
    const BandSeries& seriesT = onGrid ? gridT : spectrum.bandTransmittance;
    bool hasR = hasValues(seriesR.value);
    bool hasT = hasValues(seriesT.value);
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
    selected.bands = onGrid ? gridBands() : spectrum.bands;
    // Batch results hold Rinf, R, T in that order.
    if (useR)
        addSeries(seriesR, spectrum.reflectance.hasSigma, 1, false, settings, selected, selected.reflectanceCount);
    if (useT)
        addSeries(seriesT, spectrum.transmittance.hasSigma, 2, true, settings, selected, selected.transmittanceCount);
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
