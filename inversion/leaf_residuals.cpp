#include "inversion/leaf_residuals.h"

#include <algorithm>
#include <cmath>

#include "model/cell_optics.h"

namespace foliara {
namespace {

// Forward-difference step in unit coordinates (a range width is 1): near the
// square root of the double precision's resolution, where truncation and
// rounding errors of a difference quotient balance for values of order one.
constexpr double kStep = 1e-7;
// The same for the absorption terms, relative to each, since a spans
// thousandths to tens across the samples; larger, because where a is small
// (the near infrared) the last bits of R and T are noise of the
// ill-conditioned 49th iterate of Rinf, which a step of 1e-7 a amplifies to
// errors of 1e-3 of a derivative, and 1e-5 to about 1e-5.
constexpr double kRelativeAbsorptionStep = 1e-5;

}  // namespace

LeafResiduals::LeafResiduals(const BatchEngine& engine, const FitSamples& samples,
                             const FreeParameters& free)
    : engine_(engine), samples_(samples), free_(free) {
    set_num_residuals(static_cast<int>(samples.samples.size()));
    mutable_parameter_block_sizes()->push_back(static_cast<int>(free.size()));
    for (std::size_t j = 0; j < free.size(); ++j)
        (actsBesidesAbsorption(kParameterTable[free.indices[j]].member) ? directFree_ : absorptionFree_)
            .push_back(j);
    for (std::size_t j : absorptionFree_)
        diameterFree_ = diameterFree_ || kParameterTable[free.indices[j]].member == &LeafParameters::cellDiameter;
    constexpr auto m = static_cast<std::size_t>(kSampleCount);
    a_.resize(m);
    shiftedA_.resize(m);
    slope_.resize(m * absorptionFree_.size());
    results_.resize(kBatchValuesPerLeaf);
    perturbed_.resize(std::max(kBatchValuesPerLeaf, samples.samples.size()));
    model_.resize(samples.samples.size());
}

bool LeafResiduals::residualsOf(const double* leafResults, double* residuals) const {
    for (std::size_t k = 0; k < samples_.samples.size(); ++k) {
        const FitSample& s = samples_.samples[k];
        double r = (leafResults[s.offset] - s.measured) * s.weight;
        // Its square too: some leaves out in the model's domain give R or T
        // near the largest double, whose cost would be infinite.
        if (!std::isfinite(r * r)) return false;
        residuals[k] = r;
    }
    return true;
}

// The remembered evaluation at u, if there is one with what is asked.
bool LeafResiduals::recall(const ResidualsAt& memory, const double* u, double* residuals,
                           double* jacobian) const {
    if (memory.u.size() != free_.size() || !std::equal(memory.u.begin(), memory.u.end(), u)) return false;
    if (jacobian != nullptr && memory.jacobian.empty() && memory.finite) return false;
    if (memory.finite) {
        std::copy(memory.residuals.begin(), memory.residuals.end(), residuals);
        model_ = memory.model;
        if (jacobian != nullptr) std::copy(memory.jacobian.begin(), memory.jacobian.end(), jacobian);
    }
    return true;
}

// The columns of the parameters that act through a alone, from one leaf with
// every absorption term a little larger (or, where that leaf is not finite
// at the edge of the model's domain, a little smaller); a_ holds the point's
// terms.
bool LeafResiduals::absorptionColumns(const LeafParameters& leaf, const std::vector<double>& model,
                                      double* jacobian) const {
    if (absorptionFree_.empty()) return true;
    // The slopes of the contents and the baseline change with the cell
    // diameter alone; the diameter's own with everything that absorbs.
    constexpr auto m = static_cast<std::size_t>(kSampleCount);
    if (!(leaf.cellDiameter == slopeDiameter_ && !diameterFree_)) {
        for (std::size_t c = 0; c < absorptionFree_.size(); ++c) {
            const int index = free_.indices[absorptionFree_[c]];
            engine_.cellAbsorptionSlopes(leaf, kParameterTable[index].member, slope_.data() + c * m);
            // In unit coordinates: a unit of u is a range width of the parameter.
            for (std::size_t i = 0; i < m; ++i) slope_[c * m + i] *= unitScale(index);
        }
        slopeDiameter_ = leaf.cellDiameter;
    }
    for (double step : {kRelativeAbsorptionStep, -kRelativeAbsorptionStep})
        if (absorptionColumnsWith(step, leaf, model, jacobian)) return true;
    return false;
}

bool LeafResiduals::absorptionColumnsWith(double step, const LeafParameters& leaf,
                                          const std::vector<double>& model, double* jacobian) const {
    constexpr auto m = static_cast<std::size_t>(kSampleCount);
    const std::size_t p = free_.size();
    for (std::size_t i = 0; i < m; ++i) shiftedA_[i] = a_[i] * (1 + step);
    engine_.computeFromAbsorption(shiftedA_.data(), leaf.airSpaceDeterminant, leaf.leafThickness,
                                  perturbed_.data());
    ++evaluations_;
    for (std::size_t k = 0; k < samples_.samples.size(); ++k) {
        const FitSample& s = samples_.samples[k];
        const auto i = static_cast<std::size_t>(s.offset) % m;
        // The step actually taken, not the one meant: a * (1 + h) rounds.
        double perAbsorption = (perturbed_[s.offset] - model[k]) / (shiftedA_[i] - a_[i]) * s.weight;
        for (std::size_t c = 0; c < absorptionFree_.size(); ++c) {
            jacobian[k * p + absorptionFree_[c]] = perAbsorption * slope_[c * m + i];
            if (!std::isfinite(jacobian[k * p + absorptionFree_[c]])) return false;
        }
    }
    return true;
}

// The column of free parameter j that acts besides the absorption, from one
// leaf with it a little shifted (the other way where that leaf is not finite
// at the edge of the model's domain, if the bounds allow); its cells absorb
// as the point's do.
bool LeafResiduals::directColumn(std::size_t j, const std::vector<double>& point,
                                 const double* residuals, double* jacobian) const {
    // Away from an upper bound first, so that the model is never asked for
    // a leaf outside the bounds.
    const double first = point[j] + kStep > free_.upper[j] ? -kStep : kStep;
    for (double step : {first, -first}) {
        if (point[j] + step < free_.lower[j] || point[j] + step > free_.upper[j]) continue;
        if (directColumnWith(j, step, point, residuals, jacobian)) return true;
    }
    return false;
}

bool LeafResiduals::directColumnWith(std::size_t j, double step, const std::vector<double>& point,
                                     const double* residuals, double* jacobian) const {
    const std::size_t p = free_.size();
    std::vector<double> shifted = point;
    shifted[j] += step;
    LeafParameters leaf = leafAt(free_, shifted.data());
    // The point's cells, kept when it was computed, give the same doubles
    // for less.
    if (layersAt_ == point)
        engine_.computeFromLayers(layers_, leaf.airSpaceDeterminant, leaf.leafThickness, results_.data());
    else
        engine_.computeFromAbsorption(a_.data(), leaf.airSpaceDeterminant, leaf.leafThickness,
                                      results_.data());
    ++evaluations_;
    if (!residualsOf(results_.data(), perturbed_.data())) return false;
    for (std::size_t k = 0; k < samples_.samples.size(); ++k) {
        // A difference of two huge values over the step may overflow.
        jacobian[k * p + j] = (perturbed_[k] - residuals[k]) / step;
        if (!std::isfinite(jacobian[k * p + j])) return false;
    }
    return true;
}

bool LeafResiduals::Evaluate(double const* const* parameters, double* residuals,
                             double** jacobians) const {
    const double* u = parameters[0];
    const std::size_t p = free_.size();
    const std::size_t n = samples_.samples.size();
    double* jacobian = jacobians != nullptr ? jacobians[0] : nullptr;  // row-major, n x p
    if (recall(withJacobian_, u, residuals, jacobian)) return withJacobian_.finite;
    if (recall(last_, u, residuals, jacobian)) return last_.finite;
    // The point itself is computed unless it was the last one evaluated.
    const bool known = jacobian != nullptr && last_.finite && last_.u.size() == p &&
                       std::equal(last_.u.begin(), last_.u.end(), u);
    std::vector<double> point(u, u + p);
    const LeafParameters leaf = leafAt(free_, point.data());
    engine_.cellAbsorptions(leaf, a_.data());
    ResidualsAt& memory = jacobian != nullptr ? withJacobian_ : last_;
    memory.u = point;
    memory.jacobian.clear();
    if (known) {
        memory.residuals = last_.residuals;
        memory.model = last_.model;
        memory.finite = true;
    } else {
        engine_.computeFromAbsorption(a_.data(), leaf.airSpaceDeterminant, leaf.leafThickness,
                                      results_.data(), &layers_);
        layersAt_ = point;
        ++evaluations_;
        memory.residuals.resize(n);
        memory.finite = residualsOf(results_.data(), memory.residuals.data());
        if (!memory.finite) return false;
        memory.model.resize(n);
        for (std::size_t k = 0; k < n; ++k) memory.model[k] = results_[samples_.samples[k].offset];
    }
    std::copy(memory.residuals.begin(), memory.residuals.end(), residuals);
    model_ = memory.model;
    if (jacobian == nullptr) return true;
    bool finite = absorptionColumns(leaf, memory.model, jacobian);
    for (std::size_t j : directFree_)
        finite = finite && directColumn(j, point, residuals, jacobian);
    if (!finite) {
        memory.u.clear();  // the point's residuals are finite, its Jacobian is not
        return false;
    }
    memory.jacobian.assign(jacobian, jacobian + n * p);
    return true;
}

}  // namespace foliara
