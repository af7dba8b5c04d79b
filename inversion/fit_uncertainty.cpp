#include "inversion/fit_uncertainty.h"

#include <Eigen/Dense>

#include <algorithm>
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

using JacobianMap = Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>;

// Which of `columns` (of J) the samples cannot determine, when
// `parameterCount` parameters are free in all (those on a bound included):
// a column of zeros, a share above kNullComponent in a direction of J^T J
// that the samples cannot see, or, with few values per parameter, a
// standard error beyond the parameter's range at kNominalNoise.
std::vector<bool> undeterminedOf(const JacobianMap& J, const std::vector<Eigen::Index>& columns,
                                 std::size_t parameterCount, bool weighted) {
    const Eigen::Index n = J.rows();
    std::vector<bool> undetermined(columns.size(), false);
    if (columns.empty()) return undetermined;
    Eigen::MatrixXd A(n, static_cast<Eigen::Index>(columns.size()));
    for (std::size_t c = 0; c < columns.size(); ++c) A.col(static_cast<Eigen::Index>(c)) = J.col(columns[c]);
    Eigen::VectorXd norms = A.colwise().norm();
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (norms(static_cast<Eigen::Index>(c)) == 0) undetermined[c] = true;

    Eigen::VectorXd safeNorms = norms.unaryExpr([](double v) { return v > 0 ? v : 1.0; });
    Eigen::MatrixXd scaled = A * safeNorms.cwiseInverse().asDiagonal();
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(scaled.transpose() * scaled);
    const Eigen::VectorXd& values = eigen.eigenvalues();  // ascending
    double largest = values(values.size() - 1);
    for (Eigen::Index e = 0; e < values.size(); ++e) {
        if (values(e) > kSingularShare * largest) break;
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (std::abs(eigen.eigenvectors()(static_cast<Eigen::Index>(c), e)) > kNullComponent)
                undetermined[c] = true;
    }
    std::vector<std::size_t> determined;
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (!undetermined[c]) determined.push_back(c);
    if (!determined.empty() && static_cast<double>(n) < kFewValuesPerParameter * static_cast<double>(parameterCount)) {
        Eigen::MatrixXd D(n, static_cast<Eigen::Index>(determined.size()));
        for (std::size_t c = 0; c < determined.size(); ++c) D.col(static_cast<Eigen::Index>(c)) = A.col(static_cast<Eigen::Index>(determined[c]));
        Eigen::MatrixXd inverse = (D.transpose() * D).ldlt().solve(Eigen::MatrixXd::Identity(D.cols(), D.cols()));
        const double noise = weighted ? 1.0 : kNominalNoise;
        for (std::size_t c = 0; c < determined.size(); ++c) {
            // In unit coordinates a range is 1.
            double error = noise * std::sqrt(inverse(static_cast<Eigen::Index>(c), static_cast<Eigen::Index>(c)));
            if (!(error <= 1)) undetermined[determined[c]] = true;
        }
    }
    return undetermined;
}

std::size_t countOf(const std::vector<bool>& flags) {
    return static_cast<std::size_t>(std::count(flags.begin(), flags.end(), true));
}

// The parameters to hold so that the samples determine the rest: one at a
// time, the undetermined parameter whose holding leaves the fewest others
// undetermined (ties: the earliest in the table), until none is left. Held
// at any value, they leave the others determined, which is what a user who
// reads "not identifiable" needs to know to go on.
std::vector<std::size_t> coordinatesToHold(const JacobianMap& J, std::vector<Eigen::Index> columns,
                                           std::size_t atBound, bool weighted) {
    std::vector<std::size_t> hold;
    for (;;) {
        std::vector<bool> undetermined = undeterminedOf(J, columns, columns.size() + atBound, weighted);
        if (countOf(undetermined) == 0) return hold;
        std::size_t best = columns.size(), fewest = columns.size() + 1;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (!undetermined[c]) continue;
            std::vector<Eigen::Index> rest = columns;
            rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(c));
            std::size_t left = countOf(undeterminedOf(J, rest, rest.size() + atBound, weighted));
            if (left < fewest) best = c, fewest = left;
        }
        hold.push_back(static_cast<std::size_t>(columns[best]));
        columns.erase(columns.begin() + static_cast<std::ptrdiff_t>(best));
    }
}

}  // namespace

CoordinateUncertainty coordinateUncertainty(const SolutionJacobian& solution, const std::vector<double>& lower,
                                            const std::vector<double>& upper, const std::vector<double>& u,
                                            bool boundsHeld) {
    const auto p = static_cast<Eigen::Index>(u.size());
    const auto n = static_cast<Eigen::Index>(solution.residuals.size());
    JacobianMap J(solution.jacobian.data(), n, p);
    const auto pp = static_cast<std::size_t>(p);

    CoordinateUncertainty out;
    out.atBound.assign(pp, false);
    out.identifiable.assign(pp, true);
    for (std::size_t j = 0; j < pp; ++j)
        out.atBound[j] = u[j] - lower[j] < kBoundTolerance || upper[j] - u[j] < kBoundTolerance;
    // The coordinates left inside their bounds (or all of them).
    std::vector<Eigen::Index> inner;
    for (Eigen::Index j = 0; j < p; ++j)
        if (!boundsHeld || !out.atBound[static_cast<std::size_t>(j)]) inner.push_back(j);
    std::vector<bool> undetermined = undeterminedOf(J, inner, pp, solution.weighted);
    std::vector<Eigen::Index> determined;
    for (std::size_t c = 0; c < inner.size(); ++c) {
        out.identifiable[static_cast<std::size_t>(inner[c])] = !undetermined[c];
        if (!undetermined[c]) determined.push_back(inner[c]);
    }
    if (determined.size() < inner.size())
        out.toHold = coordinatesToHold(J, inner, pp - inner.size(), solution.weighted);

    // Covariance of the determined coordinates.
    const auto m = static_cast<Eigen::Index>(determined.size());
    Eigen::MatrixXd covariance = Eigen::MatrixXd::Constant(m, m, kNaN);
    const bool surface = solution.surfaceInformation > 0;
    const auto samples = n - static_cast<Eigen::Index>(solution.priorRows);
    const Eigen::Index dof = samples - m - (surface ? 1 : 0);
    double noiseVariance = kNaN;
    if (dof > 0) {
        Eigen::Map<const Eigen::VectorXd> r(solution.residuals.data(), samples);
        noiseVariance = (solution.weighted ? 1.0 : r.squaredNorm() / static_cast<double>(dof)) * solution.varianceInflation;
    }
    if (m > 0 && dof > 0) {
        Eigen::MatrixXd D(n, m);
        for (Eigen::Index c = 0; c < m; ++c) D.col(c) = J.col(determined[static_cast<std::size_t>(c)]);
        Eigen::MatrixXd information = D.transpose() * D;
        covariance = noiseVariance * information.ldlt().solve(Eigen::MatrixXd::Identity(m, m));
    }
    // s = s0(y) + g . u: its own variance where the coordinates are held,
    // and theirs carried through its gradient g (the two are uncorrelated,
    // as J's columns are taken less their projection on s's).
    if (surface) {
        double surfaceVariance = noiseVariance / solution.surfaceInformation;
        for (Eigen::Index a = 0; a < m; ++a)
            for (Eigen::Index b = 0; b < m; ++b)
                surfaceVariance += solution.surfaceGradient[static_cast<std::size_t>(determined[static_cast<std::size_t>(a)])] *
                                   covariance(a, b) *
                                   solution.surfaceGradient[static_cast<std::size_t>(determined[static_cast<std::size_t>(b)])];
        out.surfaceStandardError = surfaceVariance >= 0 ? std::sqrt(surfaceVariance) : kNaN;
    }
    out.covariance.assign(pp * pp, kNaN);
    for (Eigen::Index a = 0; a < m; ++a)
        for (Eigen::Index b = 0; b < m; ++b)
            out.covariance[static_cast<std::size_t>(determined[static_cast<std::size_t>(a)]) * pp +
                           static_cast<std::size_t>(determined[static_cast<std::size_t>(b)])] = covariance(a, b);
    return out;
}

void addUncertainty(const SolutionJacobian& solution, const FreeParameters& free,
                    const std::vector<double>& u, FitResult& result) {
    CoordinateUncertainty c = coordinateUncertainty(solution, free.lower, free.upper, u, true);
    result.freeIndices = free.indices;
    result.parametersToHold.clear();
    for (std::size_t j : c.toHold) result.parametersToHold.push_back(free.indices[j]);
    if (solution.surfaceInformation > 0) result.surfaceReflectance.standardError = c.surfaceStandardError;

    // Back to the parameters' units: value = minimum + u * width.
    const std::size_t pp = free.size();
    result.covariance.assign(pp * pp, kNaN);
    result.correlation.assign(pp * pp, kNaN);
    for (std::size_t a = 0; a < pp; ++a)
        for (std::size_t b = 0; b < pp; ++b) {
            double v = c.covariance[a * pp + b];
            if (std::isnan(v)) continue;
            result.covariance[a * pp + b] = v * (unitScale(free.indices[a]) * unitScale(free.indices[b]));
            result.correlation[a * pp + b] = v / std::sqrt(c.covariance[a * pp + a] * c.covariance[b * pp + b]);
        }
    for (std::size_t j = 0; j < pp; ++j) {
        ParameterEstimate& estimate = result.estimates[static_cast<std::size_t>(free.indices[j])];
        estimate.atBound = c.atBound[j];
        estimate.identifiable = c.atBound[j] || c.identifiable[j];
        double variance = result.covariance[j * pp + j];
        estimate.standardError = variance >= 0 ? std::sqrt(variance) : kNaN;
    }
}

}  // namespace foliara
