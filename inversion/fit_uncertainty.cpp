#include "inversion/fit_uncertainty.h"

#include <Eigen/Dense>

#include <cmath>
#include <limits>

namespace foliara {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// A free parameter this close to a bound (in unit coordinates) is on it.
constexpr double kBoundTolerance = 1e-6;
// J^T J with its columns scaled to unit length has eigenvalues between 0 and
// p. One below this share of the largest is taken for zero: forward
// differences leave J with relative errors near 1e-7, so a direction the
// samples truly cannot see shows an eigenvalue near 1e-14 of the largest,
// while directions the samples see, however correlated, stay well above.
constexpr double kSingularShare = 1e-11;
// A parameter whose share in a null direction exceeds this is one of those
// that direction leaves undetermined.
constexpr double kNullComponent = 0.05;
// Few measured values (a multispectral sensor's bands) fit a leaf almost
// exactly whatever they leave undetermined, so their residuals say nothing
// of the noise: below this many values per free parameter, a parameter is
// determined only if its standard error at kNominalNoise per value (a good
// instrument's, in R or T; the sigmas where given) stays within its range.
constexpr double kFewValuesPerParameter = 4;
constexpr double kNominalNoise = 0.005;

}  // namespace

void addUncertainty(const SolutionJacobian& solution, const FreeParameters& free,
                    const std::vector<double>& u, FitResult& result) {
    const auto p = static_cast<Eigen::Index>(free.size());
    const auto n = static_cast<Eigen::Index>(solution.residuals.size());
    Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>> J(
        solution.jacobian.data(), n, p);

    result.freeIndices = free.indices;
    std::vector<bool> atBound(free.size()), identifiable(free.size(), true);
    for (Eigen::Index j = 0; j < p; ++j) {
        auto jj = static_cast<std::size_t>(j);
        atBound[jj] = u[jj] - free.lower[jj] < kBoundTolerance ||
                      free.upper[jj] - u[jj] < kBoundTolerance;
    }
    // The parameters left inside their bounds.
    std::vector<Eigen::Index> inner;
    for (Eigen::Index j = 0; j < p; ++j)
        if (!atBound[static_cast<std::size_t>(j)]) inner.push_back(j);

    Eigen::MatrixXd A(n, static_cast<Eigen::Index>(inner.size()));
    for (std::size_t c = 0; c < inner.size(); ++c) A.col(static_cast<Eigen::Index>(c)) = J.col(inner[c]);
    Eigen::VectorXd norms = A.colwise().norm();
    for (std::size_t c = 0; c < inner.size(); ++c)
        if (norms(static_cast<Eigen::Index>(c)) == 0) identifiable[static_cast<std::size_t>(inner[c])] = false;

    if (!inner.empty()) {
        Eigen::VectorXd safeNorms = norms.unaryExpr([](double v) { return v > 0 ? v : 1.0; });
        Eigen::MatrixXd scaled = A * safeNorms.cwiseInverse().asDiagonal();
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(scaled.transpose() * scaled);
        const Eigen::VectorXd& values = eigen.eigenvalues();  // ascending
        double largest = values(values.size() - 1);
        for (Eigen::Index e = 0; e < values.size(); ++e) {
            if (values(e) > kSingularShare * largest) break;
            for (std::size_t c = 0; c < inner.size(); ++c)
                if (std::abs(eigen.eigenvectors()(static_cast<Eigen::Index>(c), e)) > kNullComponent)
                    identifiable[static_cast<std::size_t>(inner[c])] = false;
        }
    }
    std::vector<Eigen::Index> determined;
    for (Eigen::Index j : inner)
        if (identifiable[static_cast<std::size_t>(j)]) determined.push_back(j);
    if (!determined.empty() && static_cast<double>(n) < kFewValuesPerParameter * static_cast<double>(p)) {
        Eigen::MatrixXd D(n, static_cast<Eigen::Index>(determined.size()));
        for (std::size_t c = 0; c < determined.size(); ++c) D.col(static_cast<Eigen::Index>(c)) = J.col(determined[c]);
        Eigen::MatrixXd inverse = (D.transpose() * D).ldlt().solve(Eigen::MatrixXd::Identity(D.cols(), D.cols()));
        const double noise = solution.weighted ? 1.0 : kNominalNoise;
        std::vector<Eigen::Index> kept;
        for (std::size_t c = 0; c < determined.size(); ++c) {
            // In unit coordinates a range is 1.
            double error = noise * std::sqrt(inverse(static_cast<Eigen::Index>(c), static_cast<Eigen::Index>(c)));
            if (error <= 1) kept.push_back(determined[c]);
            else identifiable[static_cast<std::size_t>(determined[c])] = false;
        }
        determined = std::move(kept);
    }

    // Covariance of the determined parameters, in unit coordinates.
    const auto m = static_cast<Eigen::Index>(determined.size());
    Eigen::MatrixXd covarianceUnit = Eigen::MatrixXd::Constant(m, m, kNaN);
    const Eigen::Index dof = n - m;
    if (m > 0 && dof > 0) {
        Eigen::MatrixXd D(n, m);
        for (Eigen::Index c = 0; c < m; ++c) D.col(c) = J.col(determined[static_cast<std::size_t>(c)]);
        Eigen::Map<const Eigen::VectorXd> r(solution.residuals.data(), n);
        double variance = (solution.weighted ? 1.0 : r.squaredNorm() / static_cast<double>(dof)) *
                          solution.varianceInflation;
        Eigen::MatrixXd information = D.transpose() * D;
        covarianceUnit = variance * information.ldlt().solve(Eigen::MatrixXd::Identity(m, m));
    }

    // Back to the parameters' units: value = minimum + u * width.
    const auto pp = static_cast<std::size_t>(p);
    result.covariance.assign(pp * pp, kNaN);
    result.correlation.assign(pp * pp, kNaN);
    for (Eigen::Index a = 0; a < m; ++a)
        for (Eigen::Index b = 0; b < m; ++b) {
            auto ja = static_cast<std::size_t>(determined[static_cast<std::size_t>(a)]);
            auto jb = static_cast<std::size_t>(determined[static_cast<std::size_t>(b)]);
            double scale = unitScale(free.indices[ja]) * unitScale(free.indices[jb]);
            result.covariance[ja * pp + jb] = covarianceUnit(a, b) * scale;
            result.correlation[ja * pp + jb] =
                covarianceUnit(a, b) / std::sqrt(covarianceUnit(a, a) * covarianceUnit(b, b));
        }
    for (std::size_t j = 0; j < pp; ++j) {
        ParameterEstimate& estimate = result.estimates[static_cast<std::size_t>(free.indices[j])];
        estimate.atBound = atBound[j];
        estimate.identifiable = atBound[j] || identifiable[j];
        double variance = result.covariance[j * pp + j];
        estimate.standardError = variance >= 0 ? std::sqrt(variance) : kNaN;
    }
}

}  // namespace foliara
