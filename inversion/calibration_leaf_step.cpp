#include "inversion/calibration_leaf_step.h"

#include <ceres/ceres.h>

#include <algorithm>
#include <limits>

#include "inversion/free_parameters.h"
#include "inversion/solver_options.h"
#include "model/cell_optics.h"
#include "model/thread_team.h"

namespace foliara {
namespace {

constexpr auto kSamples = static_cast<std::size_t>(kSampleCount);
// Forward difference in the air space and the thickness, unit coordinates.
constexpr double kStructureStep = 1e-6;
// A leaf's fit from its starts, and from where the last round left it: a
// leaf whose parameter sits on a bound creeps along it, and the next round
// goes on from there.
constexpr int kLeafIterations = 100;
constexpr int kLeafIterationsPerRound = 12;
// Starting points of each leaf's first fit: air space x thickness.
constexpr double kStartAirSpace[] = {0.02, 0.05, 0.09};
constexpr double kStartThickness[] = {1.2, 1.8, 3.0};

// A leaf's residuals as a function of its free parameters in unit
// coordinates, the spectra held. A free surface reflectance s is no
// coordinate: as in a fit, R is linear in it, so at every point it takes
// its best value, minus the mean of the R residuals, and the residuals and
// Jacobian are those with it (the R rows less their mean).
class LeafCost final : public ceres::CostFunction {
public:
    LeafCost(const BatchEngine& engine, CalibrationLeaf& leaf, const SampleCoefficients& K)
        : engine_(engine), leaf_(leaf), K_(K) {
        set_num_residuals(static_cast<int>(leaf.offsets.size()));
        mutable_parameter_block_sizes()->push_back(static_cast<int>(leaf.free.size()));
        if (leaf.surfaceFree)
            for (std::size_t k = 0; k < leaf.offsets.size(); ++k)
                if (leaf.offsets[k] / kSampleCount == 1) reflectanceRows_.push_back(k);
    }

    // The surface reflectance that goes with residuals of the model against
    // the measured values without it: minus their mean over R.
    double surfaceOf(const double* residuals) const {
        double sum = 0;
        for (std::size_t k : reflectanceRows_) sum += residuals[k];
        return reflectanceRows_.empty() ? leaf_.surface : -sum / static_cast<double>(reflectanceRows_.size());
    }

    LeafParameters at(const double* u) const {
        LeafParameters p = leaf_.parameters;
        for (std::size_t c = 0; c < leaf_.free.size(); ++c)
            p.*kParameterTable[leaf_.free[c]].member = fromUnit(leaf_.free[c], u[c]);
        return p;
    }

    bool Evaluate(double const* const* parameters, double* residuals, double** jacobians) const override {
        const double* u = parameters[0];
        CalibrationLeaf probe = leaf_;
        probe.parameters = at(u);
        const bool wantJacobian = jacobians != nullptr && jacobians[0] != nullptr;
        CalibrationLeafModel model;
        computeLeafModel(engine_, probe, K_, wantJacobian, model);
        if (!model.finite) return false;
        const std::size_t n = leaf_.offsets.size(), p = leaf_.free.size();
        for (std::size_t k = 0; k < n; ++k)
            residuals[k] = model.values[static_cast<std::size_t>(leaf_.offsets[k])] -
                           (reflectanceRows_.empty() ? modelledValue(leaf_, k) : leaf_.measured[k]);
        const double s = reflectanceRows_.empty() ? 0.0 : surfaceOf(residuals);
        for (std::size_t k : reflectanceRows_) residuals[k] += s;
        if (!wantJacobian) return true;
        double* J = jacobians[0];
        std::vector<double> shifted(kBatchValuesPerLeaf);
        for (std::size_t c = 0; c < p; ++c) {
            const int index = leaf_.free[c];
            double LeafParameters::*member = kParameterTable[index].member;
            if (actsBesidesAbsorption(member)) {
                ParameterBounds bounds = validRange(static_cast<std::size_t>(index));
                double step = u[c] + kStructureStep <= toUnit(index, bounds.upper) ? kStructureStep : -kStructureStep;
                std::vector<double> v(u, u + p);
                v[c] += step;
                LeafParameters q = at(v.data());
                engine_.computeFromAbsorption(model.a.data(), q.airSpaceDeterminant, q.leafThickness,
                                              shifted.data());
                for (std::size_t k = 0; k < n; ++k) {
                    auto o = static_cast<std::size_t>(leaf_.offsets[k]);
                    J[k * p + c] = (shifted[o] - model.values[o]) / step;
                    if (!std::isfinite(J[k * p + c])) return false;
                }
                continue;
            }
            for (std::size_t k = 0; k < n; ++k) {
                auto o = static_cast<std::size_t>(leaf_.offsets[k]);
                std::size_t i = o % kSamples;
                double slope = cellAbsorptionSlope(probe.parameters, member,
                                                   [&](std::size_t j) { return K_[i][j]; });
                J[k * p + c] = model.perAbsorption[o] * slope * unitScale(index);
            }
        }
        if (reflectanceRows_.empty()) return true;
        for (std::size_t c = 0; c < p; ++c) {
            double mean = 0;
            for (std::size_t k : reflectanceRows_) mean += J[k * p + c];
            mean /= static_cast<double>(reflectanceRows_.size());
            for (std::size_t k : reflectanceRows_) J[k * p + c] -= mean;
        }
        return true;
    }

    // The surface reflectance at u.
    double surfaceAt(const double* u) const {
        if (reflectanceRows_.empty()) return leaf_.surface;
        CalibrationLeaf probe = leaf_;
        probe.parameters = at(u);
        CalibrationLeafModel model;
        computeLeafModel(engine_, probe, K_, false, model);
        std::vector<double> r(leaf_.offsets.size());
        for (std::size_t k = 0; k < r.size(); ++k)
            r[k] = model.values[static_cast<std::size_t>(leaf_.offsets[k])] - leaf_.measured[k];
        return surfaceOf(r.data());
    }

private:
    std::vector<std::size_t> reflectanceRows_;  // where the surface reflectance is free
    const BatchEngine& engine_;
    CalibrationLeaf& leaf_;
    const SampleCoefficients& K_;
};

// QR of the Jacobian rather than the fit's normal equations: the calibrated
// tables were made with it, and with the normal equations the alternation
// takes another path to other results.
ceres::Solver::Options leafSolverOptions(int iterations) {
    return levenbergMarquardtOptions(ceres::DENSE_QR, iterations,
                                     {.function = 1e-10, .parameter = 1e-10, .gradient = 1e-12});
}

double leafCostAt(const LeafCost& cost, const std::vector<double>& u, std::size_t n) {
    std::vector<double> r(n);
    const double* point = u.data();
    if (!cost.Evaluate(&point, r.data(), nullptr)) return std::numeric_limits<double>::infinity();
    double sum = 0;
    for (double v : r) sum += v * v;
    return sum;
}

// Fits one leaf's own parameters from where they stand, or first from the
// best of a few starts of its air space and thickness.
void fitLeaf(const BatchEngine& engine, CalibrationLeaf& leaf, const SampleCoefficients& K, bool searchStarts) {
    if (leaf.free.empty()) return;  // its surface reflectance stays where it stands
    LeafCost cost(engine, leaf, K);
    const std::size_t p = leaf.free.size(), n = leaf.offsets.size();
    std::vector<double> u(p);
    for (std::size_t c = 0; c < p; ++c) {
        ParameterBounds bounds = validRange(static_cast<std::size_t>(leaf.free[c]));
        double value = std::clamp(leaf.parameters.*kParameterTable[leaf.free[c]].member, bounds.lower, bounds.upper);
        u[c] = toUnit(leaf.free[c], value);
    }
    if (searchStarts) {
        double best = leafCostAt(cost, u, n);
        std::vector<double> bestU = u;
        for (double x : kStartAirSpace)
            for (double L : kStartThickness) {
                std::vector<double> v = u;
                for (std::size_t c = 0; c < p; ++c) {
                    if (kParameterTable[leaf.free[c]].member == &LeafParameters::airSpaceDeterminant)
                        v[c] = toUnit(leaf.free[c], x);
                    if (kParameterTable[leaf.free[c]].member == &LeafParameters::leafThickness)
                        v[c] = toUnit(leaf.free[c], L);
                }
                double c = leafCostAt(cost, v, n);
                if (c < best) best = c, bestU = v;
            }
        u = bestU;
    }
    ceres::Problem::Options problemOptions;
    problemOptions.cost_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
    ceres::Problem problem(problemOptions);
    problem.AddResidualBlock(&cost, nullptr, u.data());
    for (std::size_t c = 0; c < p; ++c) {
        ParameterBounds bounds = validRange(static_cast<std::size_t>(leaf.free[c]));
        problem.SetParameterLowerBound(u.data(), static_cast<int>(c), toUnit(leaf.free[c], bounds.lower));
        problem.SetParameterUpperBound(u.data(), static_cast<int>(c), toUnit(leaf.free[c], bounds.upper));
    }
    ceres::Solver::Summary summary;
    ceres::Solve(leafSolverOptions(searchStarts ? kLeafIterations : kLeafIterationsPerRound), &problem, &summary);
    if (!summary.IsSolutionUsable()) return;
    leaf.parameters = cost.at(u.data());
    leaf.surface = cost.surfaceAt(u.data());
}

}  // namespace

void fitLeaves(const BatchEngine& engine, std::vector<CalibrationLeaf>& leaves, const SampleCoefficients& K,
               bool searchStarts, WaitingTeam& team) {
    team.forEach(leaves.size(), 1, [&](std::size_t l) { fitLeaf(engine, leaves[l], K, searchStarts); });
}

void fitLeaves(const BatchEngine& engine, std::vector<CalibrationLeaf>& leaves, const SampleCoefficients& K,
               bool searchStarts, int threads) {
    runBesideWaitingTeam(startableTeam(threads, leaves.size()),
                         [&](WaitingTeam& team) { fitLeaves(engine, leaves, K, searchStarts, team); });
}

}  // namespace foliara
