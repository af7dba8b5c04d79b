/*
 * The covariance is factored once, at construction, so that each evaluation needs only small
 * matrix products. Mean, column map and whitening columns all follow the order of kStructureTerms.
 * A fixed term still adds its deviation to the residuals but has no derivative. With an absent
 * prior nothing is stored or written.
 */
#include "inversion/structure_prior_rows.h"

#include <Eigen/Dense>

#include <array>
#include <stdexcept>

namespace foliara {

// The free parameters are kept by reference: they must outlive this object and keep their order,
// since column_ holds positions in them.
StructurePriorRows::StructurePriorRows(const StructurePrior& prior, const FreeParameters& free, double scale)
    : present_(prior.present), free_(free) {
    if (!present_) return;
    constexpr auto m = static_cast<Eigen::Index>(kStructureTermCount);
    Eigen::Map<const Eigen::Matrix<double, m, m, Eigen::RowMajor>> covariance(prior.covariance.data());
    Eigen::LLT<Eigen::Matrix<double, m, m>> cholesky(covariance);
    if (cholesky.info() != Eigen::Success) throw std::invalid_argument("the structure prior's covariance is not positive definite");
    // Solving against the identity gives L^-1, so correlated deviations become uncorrelated
    // residuals. For a single term of variance 4 with scale and weight 1, L is 2 and a deviation
    // of 3 gives 1.5.
    Eigen::Matrix<double, m, m, Eigen::RowMajor> whitening =
        scale * prior.weight * cholesky.matrixL().solve(Eigen::Matrix<double, m, m>::Identity());
    whitening_.assign(whitening.data(), whitening.data() + m * m);
    mean_.assign(prior.mean.begin(), prior.mean.end());
    for (const StructureTerm& term : kStructureTerms) {
        std::size_t column = free.size();
        for (std::size_t j = 0; j < free.size(); ++j)
            if (kParameterTable[free.indices[j]].member == term.member) column = j;
        column_.push_back(column);
    }
}

void StructurePriorRows::evaluate(const double* u, double* residuals, double* jacobian) const {
    if (!present_) return;
    constexpr std::size_t m = kStructureTermCount;
    const std::size_t p = free_.size();
    const LeafParameters leaf = leafAt(free_, u);
    std::array<double, m> deviation{}, slope{};
    for (std::size_t t = 0; t < m; ++t) {
        const double value = leaf.*kStructureTerms[t].member;
        deviation[t] = structureTermValue(kStructureTerms[t], value) - mean_[t];
        // d x / d u: the term's slope times a range width per unit of u.
        if (column_[t] < p)
            slope[t] = structureTermSlope(kStructureTerms[t], value) * unitScale(free_.indices[column_[t]]);
    }
    for (std::size_t r = 0; r < m; ++r) {
        double sum = 0;
        for (std::size_t t = 0; t < m; ++t) sum += whitening_[r * m + t] * deviation[t];
        residuals[r] = sum;
        if (jacobian == nullptr) continue;
        // Cleared first, because the terms below are added to whatever the caller's buffer holds.
        for (std::size_t j = 0; j < p; ++j) jacobian[r * p + j] = 0;
        for (std::size_t t = 0; t < m; ++t)
            if (column_[t] < p) jacobian[r * p + column_[t]] += whitening_[r * m + t] * slope[t];
    }
}

}  // namespace foliara
