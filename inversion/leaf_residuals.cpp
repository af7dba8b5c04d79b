#include "inversion/leaf_residuals.h"

#include <algorithm>
#include <cmath>

namespace foliara {
namespace {

// Forward-difference step in unit coordinates (a range width is 1): near the
// square root of the double precision's resolution, where truncation and
// rounding errors of a difference quotient balance for values of order one.
constexpr double kStep = 1e-7;

}  // namespace

LeafResiduals::LeafResiduals(const BatchEngine& engine, const FitSamples& samples,
                             const FreeParameters& free)
    : engine_(engine), samples_(samples), free_(free) {
    set_num_residuals(static_cast<int>(samples.samples.size()));
    mutable_parameter_block_sizes()->push_back(static_cast<int>(free.size()));
    leaves_.resize(free.size() + 1);
    results_.resize((free.size() + 1) * kBatchValuesPerLeaf);
    perturbed_.resize(samples.samples.size());
    model_.resize(samples.samples.size());
}

bool LeafResiduals::residualsOf(const double* leafResults, double* residuals) const {
    for (std::size_t k = 0; k < samples_.samples.size(); ++k) {
        const FitSample& s = samples_.samples[k];
        double r = (leafResults[s.offset] - s.measured) * s.weight;
        if (!std::isfinite(r)) return false;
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
    std::vector<double> step(p, kStep);
    std::size_t count = 0;
    if (!known) leaves_[count++] = leafAt(free_, point.data());
    if (jacobian != nullptr) {
        for (std::size_t j = 0; j < p; ++j) {
            // Step away from an upper bound, so that the model is never asked
            // for a leaf outside the bounds.
            if (point[j] + kStep > free_.upper[j]) step[j] = -kStep;
            std::vector<double> shifted = point;
            shifted[j] += step[j];
            leaves_[count++] = leafAt(free_, shifted.data());
        }
    }
    engine_.compute(std::span(leaves_.data(), count), results_.data(), 1);
    evaluations_ += static_cast<int>(count);
    ResidualsAt& memory = jacobian != nullptr ? withJacobian_ : last_;
    memory.u = point;
    memory.jacobian.clear();
    if (known) {
        memory.residuals = last_.residuals;
        memory.model = last_.model;
        memory.finite = true;
    } else {
        memory.residuals.resize(n);
        memory.finite = residualsOf(results_.data(), memory.residuals.data());
        if (!memory.finite) return false;
        memory.model.resize(n);
        for (std::size_t k = 0; k < n; ++k) memory.model[k] = results_[samples_.samples[k].offset];
    }
    std::copy(memory.residuals.begin(), memory.residuals.end(), residuals);
    model_ = memory.model;
    if (jacobian == nullptr) return true;
    const double* perturbedLeaves = results_.data() + (known ? 0 : kBatchValuesPerLeaf);
    for (std::size_t j = 0; j < p; ++j) {
        if (!residualsOf(perturbedLeaves + j * kBatchValuesPerLeaf, perturbed_.data())) {
            memory.u.clear();  // the point's residuals are finite, its Jacobian is not
            return false;
        }
        for (std::size_t k = 0; k < n; ++k)
            jacobian[k * p + j] = (perturbed_[k] - residuals[k]) / step[j];
    }
    memory.jacobian.assign(jacobian, jacobian + n * p);
    return true;
}

}  // namespace foliara
