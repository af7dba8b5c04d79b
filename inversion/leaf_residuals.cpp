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
                             const FreeParameters& free, FitMemory& memory, const StructurePrior& prior,
                             bool contentLimits)
    : engine_(engine), samples_(samples), free_(free), prior_(prior, free, std::sqrt(samples.varianceInflation)),
      limits_(contentLimits, free, std::sqrt(samples.varianceInflation)), memory_(memory) {
    set_num_residuals(static_cast<int>(samples.samples.size() + prior_.size() + limits_.size()));
    mutable_parameter_block_sizes()->push_back(static_cast<int>(free.size()));
    for (std::size_t j = 0; j < free.size(); ++j)
        (actsBesidesAbsorption(kParameterTable[free.indices[j]].member) ? directFree_ : absorptionFree_)
            .push_back(j);
    for (std::size_t j : absorptionFree_)
        diameterFree_ = diameterFree_ || kParameterTable[free.indices[j]].member == &LeafParameters::cellDiameter;
    constexpr auto m = static_cast<std::size_t>(kSampleCount);
    memory_.a.resize(m);
    memory_.shiftedA.resize(m);
    memory_.slope.resize(m * absorptionFree_.size());
    memory_.results.resize(kBatchValuesPerLeaf);
    memory_.perturbed.resize(std::max(kBatchValuesPerLeaf, samples.samples.size()));
    memory_.model.resize(samples.samples.size());
    if (samples.surfaceFree)
        for (std::size_t k = 0; k < samples.samples.size(); ++k)
            if (!samples.samples[k].transmittance) {
                surfaceRows_.push_back(k);
                surfaceInformation_ += samples.samples[k].weight * samples.samples[k].weight;
            }
    memory_.surface = samples.surfaceValue;
    memory_.surfaceGradient.assign(free.size(), 0.0);
}

// The residuals (and Jacobian) with the surface reflectance at its best
// value: with weighted residuals r_k = w_k (m_k - y_k), s = -sum w_k r_k /
// sum w_k^2, and each R row gains w_k s; a column of the Jacobian likewise,
// by ds/du. The model's values at the samples gain s on R.
void LeafResiduals::withSurface(double* residuals, double* jacobian) const {
    if (surfaceRows_.empty()) return;
    const std::size_t p = free_.size();
    auto meanOf = [&](auto&& row) {
        double sum = 0;
        for (std::size_t k : surfaceRows_) sum += samples_.samples[k].weight * row(k);
        return -sum / surfaceInformation_;
    };
    const double s = meanOf([&](std::size_t k) { return residuals[k]; });
    for (std::size_t k : surfaceRows_) {
        residuals[k] += samples_.samples[k].weight * s;
        memory_.model[k] += s;
    }
    memory_.surface = s;
    if (jacobian == nullptr) return;
    for (std::size_t j = 0; j < p; ++j) {
        const double slope = meanOf([&](std::size_t k) { return jacobian[k * p + j]; });
        for (std::size_t k : surfaceRows_) jacobian[k * p + j] += samples_.samples[k].weight * slope;
        memory_.surfaceGradient[j] = slope;
    }
}

// The prior's rows after the samples', then the content limits'.
void LeafResiduals::withPrior(const double* u, double* residuals, double* jacobian) const {
    const std::size_t n = samples_.samples.size(), m = n + prior_.size();
    prior_.evaluate(u, residuals + n, jacobian != nullptr ? jacobian + n * free_.size() : nullptr);
    limits_.evaluate(u, residuals + m, jacobian != nullptr ? jacobian + m * free_.size() : nullptr);
}

bool LeafResiduals::residualsOf(const double* leafResults, double* residuals) const {
    for (std::size_t k = 0; k < samples_.samples.size(); ++k) {
        const FitSample& s = samples_.samples[k];
        const double surface = s.transmittance ? 0.0 : samples_.surfaceValue;
        double r = (samples_.modelValue(s, leafResults) + surface - s.measured) * s.weight;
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
        memory_.model = memory.model;
        if (jacobian != nullptr) std::copy(memory.jacobian.begin(), memory.jacobian.end(), jacobian);
        withSurface(residuals, jacobian);
        withPrior(u, residuals, jacobian);
    }
    return true;
}

// The columns of the parameters that act through a alone, from one leaf with
// every absorption term a little larger (or, where that leaf is not finite
// at the edge of the model's domain, a little smaller); memory_.a holds the point's
// terms.
bool LeafResiduals::absorptionColumns(const LeafParameters& leaf, const std::vector<double>& grid,
                                      double* jacobian) const {
    if (absorptionFree_.empty()) return true;
    // The slopes of the contents and the baseline change with the cell
    // diameter alone; the diameter's own with everything that absorbs.
    constexpr auto m = static_cast<std::size_t>(kSampleCount);
    if (!(leaf.cellDiameter == memory_.slopeDiameter && !diameterFree_)) {
        for (std::size_t c = 0; c < absorptionFree_.size(); ++c) {
            const int index = free_.indices[absorptionFree_[c]];
            engine_.cellAbsorptionSlopes(leaf, kParameterTable[index].member, memory_.slope.data() + c * m);
            // In unit coordinates: a unit of u is a range width of the parameter.
            for (std::size_t i = 0; i < m; ++i) memory_.slope[c * m + i] *= unitScale(index);
        }
        memory_.slopeDiameter = leaf.cellDiameter;
    }
    for (double step : {kRelativeAbsorptionStep, -kRelativeAbsorptionStep})
        if (absorptionColumnsWith(step, leaf, grid, jacobian)) return true;
    return false;
}

// Sample i of a band responds to a_i alone, so a band's derivative with
// respect to parameter c is the sum over its samples of weight times
// dX_i/da_i times the slope of a_i.
bool LeafResiduals::absorptionColumnsWith(double step, const LeafParameters& leaf,
                                          const std::vector<double>& grid, double* jacobian) const {
    constexpr auto m = static_cast<std::size_t>(kSampleCount);
    const std::size_t p = free_.size();
    for (std::size_t i = 0; i < m; ++i) memory_.shiftedA[i] = memory_.a[i] * (1 + step);
    engine_.computeFromAbsorption(memory_.shiftedA.data(), leaf.airSpaceDeterminant, leaf.leafThickness,
                                  memory_.perturbed.data());
    ++memory_.evaluations;
    for (std::size_t k = 0; k < samples_.samples.size(); ++k) {
        const FitSample& s = samples_.samples[k];
        const Band& band = samples_.bandOf(s);
        for (std::size_t c = 0; c < absorptionFree_.size(); ++c) jacobian[k * p + absorptionFree_[c]] = 0;
        for (std::size_t w = 0; w < band.weights.size(); ++w) {
            const auto offset = static_cast<std::size_t>(s.offset) + w;
            const std::size_t i = offset % m;
            // The step actually taken, not the one meant: a * (1 + h) rounds.
            double perAbsorption = (memory_.perturbed[offset] - grid[offset]) /
                                   (memory_.shiftedA[i] - memory_.a[i]) * s.weight * band.weights[w];
            for (std::size_t c = 0; c < absorptionFree_.size(); ++c)
                jacobian[k * p + absorptionFree_[c]] += perAbsorption * memory_.slope[c * m + i];
        }
        for (std::size_t c = 0; c < absorptionFree_.size(); ++c)
            if (!std::isfinite(jacobian[k * p + absorptionFree_[c]])) return false;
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
    if (memory_.layersAt == point)
        engine_.computeFromLayers(memory_.layers, leaf.airSpaceDeterminant, leaf.leafThickness, memory_.results.data());
    else
        engine_.computeFromAbsorption(memory_.a.data(), leaf.airSpaceDeterminant, leaf.leafThickness,
                                      memory_.results.data());
    ++memory_.evaluations;
    if (!residualsOf(memory_.results.data(), memory_.perturbed.data())) return false;
    for (std::size_t k = 0; k < samples_.samples.size(); ++k) {
        // A difference of two huge values over the step may overflow.
        jacobian[k * p + j] = (memory_.perturbed[k] - residuals[k]) / step;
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
    if (recall(memory_.withJacobian, u, residuals, jacobian)) return memory_.withJacobian.finite;
    if (recall(memory_.last, u, residuals, jacobian)) return memory_.last.finite;
    // The point itself is computed unless it was the last one evaluated.
    const bool known = jacobian != nullptr && memory_.last.finite && memory_.last.u.size() == p &&
                       std::equal(memory_.last.u.begin(), memory_.last.u.end(), u);
    std::vector<double> point(u, u + p);
    const LeafParameters leaf = leafAt(free_, point.data());
    engine_.cellAbsorptions(leaf, memory_.a.data());
    ResidualsAt& memory = jacobian != nullptr ? memory_.withJacobian : memory_.last;
    memory.u = point;
    memory.jacobian.clear();
    if (known) {
        memory.residuals = memory_.last.residuals;
        memory.model = memory_.last.model;
        memory.grid = memory_.last.grid;
        memory.finite = true;
    } else {
        engine_.computeFromAbsorption(memory_.a.data(), leaf.airSpaceDeterminant, leaf.leafThickness,
                                      memory_.results.data(), &memory_.layers);
        memory_.layersAt = point;
        ++memory_.evaluations;
        memory.residuals.resize(n);
        memory.finite = residualsOf(memory_.results.data(), memory.residuals.data());
        if (!memory.finite) return false;
        memory.model.resize(n);
        for (std::size_t k = 0; k < n; ++k)
            memory.model[k] = samples_.modelValue(samples_.samples[k], memory_.results.data());
        memory.grid = memory_.results;
    }
    std::copy(memory.residuals.begin(), memory.residuals.end(), residuals);
    memory_.model = memory.model;
    if (jacobian == nullptr) {
        withSurface(residuals, nullptr);
        withPrior(u, residuals, nullptr);
        return true;
    }
    // The memory keeps the residuals and Jacobian without the surface
    // reflectance, as the differences of the columns need them.
    bool finite = absorptionColumns(leaf, memory.grid, jacobian);
    for (std::size_t j : directFree_)
        finite = finite && directColumn(j, point, memory.residuals.data(), jacobian);
    if (!finite) {
        memory.u.clear();  // the point's residuals are finite, its Jacobian is not
        return false;
    }
    memory.jacobian.assign(jacobian, jacobian + n * p);
    withSurface(residuals, jacobian);
    withPrior(u, residuals, jacobian);
    return true;
}

}  // namespace foliara
