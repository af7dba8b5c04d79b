/*
 * Computes the weighted residuals of a canopy fit and their derivatives, for Ceres to minimise.
 * The constructor works out which grid samples the bands need; Evaluate then maps unit coordinates
 * to leaf and canopy parameters, computes the canopy's view and the leaf's spectra, and joins the
 * two sample by sample into band values. The Jacobian repeats this once per unknown at a slightly
 * moved point. Evaluate is const but writes the mutable model_ and evaluations_, so one object
 * must not be evaluated from two threads at once. The settings, unknowns, samples and spectra are
 * held by reference and must outlive it.
 */
#include "inversion/canopy_residuals.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "model/canopy/soil_mix.h"

namespace foliara {
namespace {

// The forward-difference step in unit coordinates: about the square root
// of the doubles' precision times the model's own scale of 1, taken back
// from an upper bound that lies closer.
constexpr double kStep = 1e-7;

template <class Row>
double widthOf(const Row& row) {
    return row.maximum - row.minimum;
}

}  // namespace

// The parameter's change for a change of 1 in u. It comes from the table's row and not from the
// settings' bounds, so narrowing the bounds leaves the coordinates as they are.
double canopyUnitScale(const CanopyUnknown& unknown) {
    return unknown.canopy ? widthOf(kCanopyParameterTable[unknown.index]) : widthOf(kParameterTable[unknown.index]);
}

double canopyToUnit(const CanopyUnknown& unknown, double value) {
    double minimum = unknown.canopy ? kCanopyParameterTable[unknown.index].minimum : kParameterTable[unknown.index].minimum;
    return (value - minimum) / canopyUnitScale(unknown);
}

double canopyFromUnit(const CanopyUnknown& unknown, double u) {
    double minimum = unknown.canopy ? kCanopyParameterTable[unknown.index].minimum : kParameterTable[unknown.index].minimum;
    return minimum + u * canopyUnitScale(unknown);
}

// Fixed parameters keep the settings' values and the unknowns overwrite theirs. u must hold one
// entry per unknown, in the same order as the list.
LeafAndCanopy leafAndCanopyAt(const CanopyFitSettings& settings, const std::vector<CanopyUnknown>& unknowns,
                              const double* u) {
    LeafAndCanopy at{settings.leaf.values, settings.canopyValues};
    for (std::size_t j = 0; j < unknowns.size(); ++j) {
        double value = canopyFromUnit(unknowns[j], u[j]);
        if (unknowns[j].canopy)
            at.canopy.*kCanopyParameterTable[unknowns[j].index].member = value;
        else
            at.leaf.*kParameterTable[unknowns[j].index].member = value;
    }
    return at;
}

CanopyResiduals::CanopyResiduals(const CoefficientSpectra& spectra, const CanopyFitSettings& settings,
                                 const std::vector<CanopyUnknown>& unknowns, const FitSamples& samples)
    : spectra_(spectra), settings_(settings), unknowns_(unknowns), samples_(samples) {
    set_num_residuals(static_cast<int>(samples.samples.size()));
    mutable_parameter_block_sizes()->push_back(static_cast<int>(unknowns.size()));
    std::array<bool, kSampleCount> used{};
    // Bands may overlap, so the samples are marked first and listed afterwards: one that two bands
    // share is computed once.
    for (const FitSample& s : samples.samples) {
        const Band& band = samples.bandOf(s);
        for (std::size_t k = 0; k < band.weights.size(); ++k) used[static_cast<std::size_t>(band.first) + k] = true;
    }
    for (int i = 0; i < kSampleCount; ++i)
        if (used[static_cast<std::size_t>(i)]) gridSamples_.push_back(i);
    model_.assign(samples.samples.size(), 0.0);
}

bool CanopyResiduals::leafOf(Point& point) const {
    point.leafSpectra = computeLeafSpectra(point.at.leaf, spectra_);
    return true;
}

bool CanopyResiduals::viewOf(Point& point) const {
    // The refusal is tested before the view is computed; the false passes up through Evaluate,
    // which is how Ceres learns that the point cannot be evaluated.
    if (canopyRefusal(point.at.canopy, settings_.model)) return false;
    point.view = canopyView(point.at.canopy, settings_.model);
    return true;
}

bool CanopyResiduals::pointAt(const double* u, Point& point) const {
    point.at = leafAndCanopyAt(settings_, unknowns_, u);
    // The view goes first, so that a refused point does not cost a run of the leaf model.
    return viewOf(point) && leafOf(point);
}

bool CanopyResiduals::residualsOf(const Point& point, double* residuals) const {
    ++evaluations_;
    // The canopy at the bands' samples, in the place of R in a leaf's batch
    // results (Rinf, R, T), where the samples' offsets point.
    std::array<double, 2 * kSampleCount> results;
    const CanopyParameters& c = point.at.canopy;
    // Only these entries of results are written and the rest stay uninitialised, so modelValue
    // must read nothing beyond the samples gridSamples_ was built from.
    for (int i : gridSamples_) {
        auto s = static_cast<std::size_t>(i);
        double soil = mixedSoilAt(settings_.drySoil[s], settings_.wetSoil[s], c.soilBrightness, c.soilMoisture);
        CanopyAtWavelength at = canopyAtWavelength(point.view, point.leafSpectra.reflectance[s],
                                                   point.leafSpectra.transmittance[s], soil);
        results[kSampleCount + s] = canopyReading(point.view, at.over, settings_.reading);
    }
    for (std::size_t k = 0; k < samples_.samples.size(); ++k) {
        const FitSample& sample = samples_.samples[k];
        double value = samples_.modelValue(sample, results.data());
        if (!std::isfinite(value)) return false;
        model_[k] = value;
        residuals[k] = (value - sample.measured) * sample.weight;
    }
    return true;
}

bool CanopyResiduals::Evaluate(double const* const* parameters, double* residuals, double** jacobians) const {
    const double* u = parameters[0];
    Point point;
    if (!pointAt(u, point) || !residualsOf(point, residuals)) return false;
    // Ceres passes null where it wants the residuals alone, which then costs one evaluation
    // instead of at least one more per unknown.
    if (jacobians == nullptr || jacobians[0] == nullptr) return true;
    const std::size_t n = samples_.samples.size(), p = unknowns_.size();
    // The residuals at u are the base of every difference. model_ is kept as well, because each
    // residualsOf at a moved point overwrites it.
    std::vector<double> base(residuals, residuals + n), shifted(n);
    std::vector<double> kept = model_;
    std::vector<double> v(u, u + p);
    for (std::size_t j = 0; j < p; ++j) {
        // Forward differences, backward where a step forward would leave
        // the valid range's end (the bounds may be narrower; the model is
        // defined a step beyond them).
        double step = v[j] + kStep > 1 ? -kStep : kStep;
        v[j] = u[j] + step;
        // The copy brings along the spectra and the view at u; only the one that depends on
        // unknown j is computed again below.
        Point moved = point;
        moved.at = leafAndCanopyAt(settings_, unknowns_, v.data());
        bool ok = unknowns_[j].canopy ? viewOf(moved) : leafOf(moved);
        if (!ok || !residualsOf(moved, shifted.data())) {
            // A point the model refuses a step away: the difference the other way.
            step = -step;
            v[j] = u[j] + step;
            moved = point;
            moved.at = leafAndCanopyAt(settings_, unknowns_, v.data());
            ok = unknowns_[j].canopy ? viewOf(moved) : leafOf(moved);
            if (!ok || !residualsOf(moved, shifted.data())) return false;
        }
        // Row-major, a row per residual: with three unknowns, residual 2 and unknown 1 go to entry
        // 7. The step carries its sign, so a backward difference comes out with the right sign
        // too.
        for (std::size_t k = 0; k < n; ++k) jacobians[0][k * p + j] = (shifted[k] - base[k]) / step;
        // Put back from u and not by subtracting the step, which could leave a rounding error in
        // the later columns.
        v[j] = u[j];
    }
    // modelValues() must report the point asked for and not the last moved one; evaluations_ goes
    // on counting them all.
    model_ = kept;
    return true;
}

}  // namespace foliara
