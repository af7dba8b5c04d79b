#include "inversion/leaf_residuals.h"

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

bool LeafResiduals::Evaluate(double const* const* parameters, double* residuals,
                             double** jacobians) const {
    const double* u = parameters[0];
    const std::size_t p = free_.size();
    const std::size_t n = samples_.samples.size();
    const bool wantJacobian = jacobians != nullptr && jacobians[0] != nullptr;
    std::vector<double> point(u, u + p);
    std::vector<double> step(p, kStep);
    leaves_[0] = leafAt(free_, point.data());
    std::size_t count = 1;
    if (wantJacobian) {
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
    if (!residualsOf(results_.data(), residuals)) return false;
    for (std::size_t k = 0; k < n; ++k) model_[k] = results_[samples_.samples[k].offset];
    if (!wantJacobian) return true;
    double* jacobian = jacobians[0];  // row-major, n x p
    for (std::size_t j = 0; j < p; ++j) {
        const double* leaf = results_.data() + (j + 1) * kBatchValuesPerLeaf;
        if (!residualsOf(leaf, perturbed_.data())) return false;
        for (std::size_t k = 0; k < n; ++k)
            jacobian[k * p + j] = (perturbed_[k] - residuals[k]) / step[j];
    }
    return true;
}

}  // namespace foliara
