#include "inversion/fit_samples.h"

#include <algorithm>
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
        if (settings.modelError.present) {
            // The model's error in a band is its band-weighted standard
            // deviation on the grid, added in variance to the measurement's.
            const SampleArray& model =
                transmittance ? settings.modelError.transmittance : settings.modelError.reflectance;
            double modelSigma = 0;
            for (std::size_t k = 0; k < band.weights.size(); ++k)
                modelSigma += band.weights[k] * model[static_cast<std::size_t>(band.first) + k];
            double measurement = hasSigma ? series.sigma[b] : 0;
            weight = 1 / std::sqrt(measurement * measurement + modelSigma * modelSigma);
        }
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

// The mean spacing in nm of one quantity's samples, from their bands' centres.
double meanSpacing(const FitSamples& selected, bool transmittance) {
    double first = 0, last = 0;
    int n = 0;
    for (const FitSample& sample : selected.samples) {
        if (sample.transmittance != transmittance) continue;
        double nm = selected.bands->bands[static_cast<std::size_t>(sample.band)].centerNm;
        if (n == 0) first = last = nm;
        first = std::min(first, nm);
        last = std::max(last, nm);
        ++n;
    }
    return n > 1 ? (last - first) / (n - 1) : kWavelengthStep;
}

// Samples whose errors follow one another with lag-1 correlation rho count
// as n (1 - rho) / (1 + rho) independent ones (the variance of a mean of a
// first-order autoregressive series), rho from the samples' own spacing, so
// that 1 nm data counts no more independent samples than 5 nm data; never
// fewer than one more than the free parameters.
double varianceInflation(const FitSamples& selected, const ModelErrorSpectrum& error, std::size_t freeCount) {
    auto independent = [](int n, double length, double spacing) {
        double rho = neighbourCorrelation(length, spacing);
        return n * (1 - rho) / (1 + rho);
    };
    double n = static_cast<double>(selected.samples.size());
    double effective =
        independent(selected.reflectanceCount, error.correlationReflectance, meanSpacing(selected, false)) +
        independent(selected.transmittanceCount, error.correlationTransmittance, meanSpacing(selected, true));
    effective = std::max(effective, static_cast<double>(freeCount) + 1);
    return std::max(1.0, n / effective);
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
    selected.surfaceFree = settings.surface.free && selected.reflectanceCount > 0;
    selected.surfaceValue = settings.surface.free ? 0.0 : settings.surface.value;
    selected.weighted = (!useR || spectrum.reflectance.hasSigma) && (!useT || spectrum.transmittance.hasSigma);
    if (settings.modelError.present) {
        selected.weighted = true;
        selected.varianceInflation = varianceInflation(selected, settings.modelError, freeCount);
    }
    const std::size_t unknowns = freeCount + (selected.surfaceFree ? 1 : 0);
    if (selected.samples.size() <= unknowns) {
        FitSettingsError error{FitRule::TooFewSamples};
        error.source = spectrum.source;
        error.samples = selected.samples.size();
        error.needed = unknowns + 1;
        error.surface = selected.surfaceFree;
        throw error;
    }
    return selected;
}

}  // namespace foliara
