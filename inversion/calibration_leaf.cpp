/*
 * Prepares a measured leaf for fitting and evaluates the model for it. calibrationLeafOf picks the
 * samples to compare and sorts the parameters into held and free. Each sample is kept as an
 * offset, quantity * kSampleCount + sample with 1 for R and 2 for T, which indexes the values
 * computeLeafModel fills in, so that the derivatives and both misfit functions visit just the
 * chosen samples. computeLeafModel has to run before squaredMisfit or rmsOf can read those values.
 */
#include "inversion/calibration_leaf.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "model/cell_optics.h"

namespace foliara {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr auto kSamples = static_cast<std::size_t>(kSampleCount);
// Central difference of R and T in the absorption term, relative to it:
// truncation (h^2) and the noise of the 49th iterate of Rinf balance near here.
constexpr double kAbsorptionStep = 1e-4;

// Both ends belong to the window: 1340:1460 leaves out 1340 and 1460 too.
bool excluded(const CalibrationSettings& settings, int sample) {
    double nm = wavelengthOf(sample);
    for (const WavelengthWindow& window : settings.exclude)
        if (nm >= window.first && nm <= window.last) return true;
    return false;
}

bool hasValues(const GridSeries& series) {
    return std::any_of(series.value.begin(), series.value.end(), [](double v) { return !std::isnan(v); });
}

void absorptionsOf(const LeafParameters& p, const SampleCoefficients& K, std::vector<double>& a) {
    a.resize(kSamples);
    for (std::size_t i = 0; i < kSamples; ++i)
        a[i] = cellAbsorption(p, [&](std::size_t j) { return K[i][j]; });
}

// Looks only at the samples compared, so a value that is not finite elsewhere does not spoil the
// leaf.
bool allFinite(const std::vector<double>& values, const std::vector<int>& offsets) {
    return std::all_of(offsets.begin(), offsets.end(),
                       [&](int o) { return std::isfinite(values[static_cast<std::size_t>(o)]); });
}

}  // namespace

CalibrationLeaf calibrationLeafOf(const MeasuredLeaf& leaf, const CalibrationSettings& settings) {
    CalibrationLeaf data;
    data.source = &leaf;
    const std::string& name = leaf.spectrum.source;
    bool hasR = hasValues(leaf.spectrum.reflectance), hasT = hasValues(leaf.spectrum.transmittance);
    bool useR = hasR && settings.use != FitQuantities::Transmittance;
    bool useT = hasT && settings.use != FitQuantities::Reflectance;
    // Reflectance or Transmittance asks for that one and ignores the other, Both asks for the two,
    // and Available takes whichever the leaf has.
    bool needR = settings.use == FitQuantities::Reflectance || settings.use == FitQuantities::Both;
    bool needT = settings.use == FitQuantities::Transmittance || settings.use == FitQuantities::Both;
    if ((needR && !hasR) || (needT && !hasT))
        throw CalibrationError{name + ": has no " + (needR && !hasR ? "reflectance" : "transmittance") +
                               " to calibrate with"};
    for (int q : {1, 2}) {
        if ((q == 1 && !useR) || (q == 2 && !useT)) continue;
        const GridSeries& series = q == 1 ? leaf.spectrum.reflectance : leaf.spectrum.transmittance;
        for (int i = 0; i < kSampleCount; ++i)
            if (!std::isnan(series.value[i]) && !excluded(settings, i)) {
                data.offsets.push_back(q * kSampleCount + i);
                data.measured.push_back(series.value[i]);
            }
    }
    bool anyContent = false;
    data.parameters = settings.start;
    for (std::size_t j = 0; j < kSpectrumCount; ++j) {
        std::size_t k = weightIndex(j);
        if (k == kStructureParameters[2]) continue;  // albino absorption: structure
        anyContent = anyContent || leaf.isMeasured(k);
    }
    if (!anyContent) {
        std::string names;
        for (std::size_t j = 0; j < kSpectrumCount; ++j)
            if (weightIndex(j) != kStructureParameters[2])
                names += (names.empty() ? "" : ", ") + std::string(kParameterTable[weightIndex(j)].field);
        throw CalibrationError{name + ": no content measured (" + names + " all missing)"};
    }
    // Index 0 is passed over and never enters `free`; the cell diameter is shared by all leaves,
    // and solveCalibration writes it into each.
    for (std::size_t k = 1; k < kParameterTable.size(); ++k) {
        if (leaf.isMeasured(k)) {
            if (!(leaf.measured[k] >= physicalDomain(k).lower))
                throw CalibrationError{name + ": " + std::string(kParameterTable[k].field) + " = " +
                                       generalText(leaf.measured[k]) + " is outside the model's domain"};
            data.parameters.*kParameterTable[k].member = leaf.measured[k];
            continue;
        }
        // Reached only by unmeasured parameters. A structure parameter follows the switch at its
        // place in kStructureParameters, so k = 7 reads leafFree[2]; an unmeasured content is
        // always estimated.
        auto structure = std::find(kStructureParameters.begin(), kStructureParameters.end(), k);
        bool estimated = structure != kStructureParameters.end()
                             ? settings.leafFree[static_cast<std::size_t>(structure - kStructureParameters.begin())]
                             : true;
        if (estimated) data.free.push_back(static_cast<int>(k));
    }
    // Without R the surface is neither estimated nor taken from the settings, but 0.
    data.surfaceFree = useR && settings.surface.free;
    data.surface = useR && !settings.surface.free ? settings.surface.value : 0;
    // The free surface counts as a parameter: 6 free ones and the surface need at least 8 samples.
    const std::size_t own = data.free.size() + (data.surfaceFree ? 1 : 0);
    if (data.measured.size() <= own)
        throw CalibrationError{name + ": " + std::to_string(data.measured.size()) + " samples left for " +
                               std::to_string(own) + " parameters of its own"};
    return data;
}

void computeLeafModel(const BatchEngine& engine, const CalibrationLeaf& leaf, const SampleCoefficients& K,
                      bool derivatives, CalibrationLeafModel& model) {
    const LeafParameters& p = leaf.parameters;
    absorptionsOf(p, K, model.a);
    model.values.resize(kBatchValuesPerLeaf);
    engine.computeFromAbsorption(model.a.data(), p.airSpaceDeterminant, p.leafThickness, model.values.data());
    model.finite = allFinite(model.values, leaf.offsets);
    // Leaves perAbsorption as it was, so it may be read only after a call with derivatives that
    // ended with finite true.
    if (!derivatives || !model.finite) return;
    std::vector<double> up(kSamples), down(kSamples), upValues(kBatchValuesPerLeaf),
        downValues(kBatchValuesPerLeaf);
    for (std::size_t i = 0; i < kSamples; ++i) {
        // The step scales with the absorption: 50 gives 50.005 and 49.995. At 0 the two coincide,
        // and the quotient below, 0 / 0, clears finite.
        up[i] = model.a[i] * (1 + kAbsorptionStep);
        down[i] = model.a[i] * (1 - kAbsorptionStep);
    }
    engine.computeFromAbsorption(up.data(), p.airSpaceDeterminant, p.leafThickness, upValues.data());
    engine.computeFromAbsorption(down.data(), p.airSpaceDeterminant, p.leafThickness, downValues.data());
    model.perAbsorption.assign(kBatchValuesPerLeaf, 0.0);
    for (int o : leaf.offsets) {
        auto k = static_cast<std::size_t>(o);
        // Undoes the offset: 2 * kSampleCount + 5 is sample 5 of T.
        std::size_t i = k % kSamples;
        // Divides by the difference as rounded, not by the nominal 2 * kAbsorptionStep * a.
        model.perAbsorption[k] = (upValues[k] - downValues[k]) / (up[i] - down[i]);
        if (!std::isfinite(model.perAbsorption[k])) model.finite = false;
    }
}

// The plain sum, without a mean or a root, since dataCost adds it up over the leaves next to the
// curvature penalty.
double squaredMisfit(const CalibrationLeaf& leaf, const std::vector<double>& values) {
    double sum = 0;
    for (std::size_t k = 0; k < leaf.offsets.size(); ++k) {
        double r = values[static_cast<std::size_t>(leaf.offsets[k])] - modelledValue(leaf, k);
        sum += r * r;
    }
    return sum;
}

double rmsOf(const CalibrationLeaf& leaf, const std::vector<double>& values, int quantity) {
    double sum = 0;
    int count = 0;
    for (std::size_t k = 0; k < leaf.offsets.size(); ++k) {
        if (leaf.offsets[k] / kSampleCount != quantity) continue;
        double r = values[static_cast<std::size_t>(leaf.offsets[k])] - modelledValue(leaf, k);
        sum += r * r;
        ++count;
    }
    // NaN marks a leaf without samples of this quantity, which medianOf later drops.
    return count > 0 ? std::sqrt(sum / count) : kNaN;
}

}  // namespace foliara
