#include "inversion/calibration_spectra_step.h"

#include <ceres/ceres.h>
#include <ceres/evaluation_callback.h>

#include <algorithm>

#include "inversion/solver_options.h"
#include "model/waiting_team.h"

namespace foliara {
namespace {

constexpr auto kSamples = static_cast<std::size_t>(kSampleCount);

// In the spectra's step the free coefficients are carried as their
// products with the diameter, kappa = D * K, and each leaf's baseline as
// beta = D * b, both held by the leaves' step: the absorption term is then
// a = D * (sum of held w K) + (sum of free w kappa) + beta, so that the
// diameter moves only what the held entries fix. With K and b themselves,
// a change of D would be undone by the free K and the baselines, round
// after round, along a valley the alternation crosses in tiny steps.
struct ScaledSpectra {
    SampleCoefficients values;   // K where held, kappa where free
    const SpectrumMask* held = nullptr;
    std::vector<double> baselines;  // beta of each leaf

    // K of the point with diameter D.
    SampleCoefficients coefficients(double D) const {
        SampleCoefficients K = values;
        for (std::size_t i = 0; i < kSamples; ++i)
            for (std::size_t j = 0; j < kSpectrumCount; ++j)
                if (!(*held)[j][i]) K[i][j] = values[i][j] / D;
        return K;
    }
};

// The model of every leaf at the point Ceres is about to evaluate, computed
// on the team once for all wavelengths' residual blocks; each block then
// only reads its sample. Ceres itself runs on one thread, so that its sums
// come in one order, and its linear solves between two evaluations are long
// beside them: the team sleeps through those.
class LeafModels final : public ceres::EvaluationCallback {
public:
    LeafModels(const BatchEngine& engine, std::vector<CalibrationLeaf>& leaves, const ScaledSpectra& scaled,
               const double& diameter, WaitingTeam& team)
        : engine_(engine), leaves_(leaves), scaled_(scaled), diameter_(diameter), team_(team),
          models_(leaves.size()) {}

    void PrepareForEvaluation(bool jacobians, bool newPoint) override {
        if (!newPoint && (!jacobians || withJacobians_)) return;
        K_ = scaled_.coefficients(diameter_);
        team_.forEach(leaves_.size(), 4, [&](std::size_t index) {
            LeafParameters& p = leaves_[index].parameters;
            p.cellDiameter = diameter_;
            p.baselineAbsorption = scaled_.baselines[index] / diameter_;
            computeLeafModel(engine_, leaves_[index], K_, jacobians, models_[index]);
        });
        withJacobians_ = jacobians;
    }

    const CalibrationLeafModel& model(std::size_t leaf) const { return models_[leaf]; }

private:
    const BatchEngine& engine_;
    std::vector<CalibrationLeaf>& leaves_;
    const ScaledSpectra& scaled_;
    const double& diameter_;
    WaitingTeam& team_;
    SampleCoefficients K_;
    std::vector<CalibrationLeafModel> models_;
    bool withJacobians_ = false;
};

// The residuals of every leaf at one sample, as a function of that sample's
// five scaled coefficients and the diameter.
class SampleCost final : public ceres::CostFunction {
public:
    struct Entry {
        std::size_t leaf;
        std::size_t offset;  // in the leaf's batch results
        double measured;
    };

    SampleCost(const LeafModels& models, const std::vector<CalibrationLeaf>& leaves, const SpectrumMask& held,
               std::size_t sample, std::vector<Entry> entries)
        : models_(models), leaves_(leaves), held_(held), sample_(sample), entries_(std::move(entries)) {
        set_num_residuals(static_cast<int>(entries_.size()));
        mutable_parameter_block_sizes()->push_back(static_cast<int>(kSpectrumCount));
        mutable_parameter_block_sizes()->push_back(1);
    }

    bool Evaluate(double const* const* parameters, double* residuals, double** jacobians) const override {
        const double* values = parameters[0];
        for (std::size_t k = 0; k < entries_.size(); ++k) {
            const Entry& e = entries_[k];
            const CalibrationLeafModel& model = models_.model(e.leaf);
            if (!model.finite) return false;
            residuals[k] = model.values[e.offset] - e.measured;
            if (jacobians == nullptr) continue;
            const LeafParameters& p = leaves_[e.leaf].parameters;
            const double slope = model.perAbsorption[e.offset];
            double heldSum = 0;
            for (std::size_t j = 0; j < kSpectrumCount; ++j) {
                double w = p.*kAbsorbers[j].weight;
                bool held = held_[j][sample_];
                if (held) heldSum += w * values[j];
                if (jacobians[0] != nullptr) jacobians[0][k * kSpectrumCount + j] = held ? 0.0 : slope * w;
            }
            if (jacobians[1] != nullptr) jacobians[1][k] = slope * heldSum;
        }
        return true;
    }

private:
    const LeafModels& models_;
    const std::vector<CalibrationLeaf>& leaves_;
    const SpectrumMask& held_;
    std::size_t sample_;
    std::vector<Entry> entries_;
};

ScaledSpectra scaledSpectraOf(const SampleCoefficients& K, const SpectrumMask& held,
                              const std::vector<CalibrationLeaf>& leaves, double D0) {
    ScaledSpectra scaled;
    scaled.values = K;
    scaled.held = &held;
    for (std::size_t i = 0; i < kSamples; ++i)
        for (std::size_t j = 0; j < kSpectrumCount; ++j)
            if (!held[j][i]) scaled.values[i][j] = K[i][j] * D0;
    for (const CalibrationLeaf& leaf : leaves) scaled.baselines.push_back(leaf.parameters.baselineAbsorption * D0);
    return scaled;
}

// The leaves' measured values (less their surface reflectance on R), sample
// by sample, in leaf order.
std::vector<std::vector<SampleCost::Entry>> entriesBySample(const std::vector<CalibrationLeaf>& leaves) {
    std::vector<std::vector<SampleCost::Entry>> entries(kSamples);
    for (std::size_t l = 0; l < leaves.size(); ++l)
        for (std::size_t k = 0; k < leaves[l].offsets.size(); ++k) {
            auto offset = static_cast<std::size_t>(leaves[l].offsets[k]);
            entries[offset % kSamples].push_back({l, offset, modelledValue(leaves[l], k)});
        }
    return entries;
}

// Each sample's block of coefficients, its held entries constant, and the
// residuals of the leaves' values there.
void addSampleBlocks(const CalibrationProblem& problem, const LeafModels& models,
                     const std::vector<CalibrationLeaf>& leaves, ScaledSpectra& scaled, double& diameter,
                     ceres::Problem& ceresProblem) {
    std::vector<std::vector<SampleCost::Entry>> entries = entriesBySample(leaves);
    for (std::size_t i = 0; i < kSamples; ++i) {
        double* block = scaled.values[i].data();
        ceresProblem.AddParameterBlock(block, static_cast<int>(kSpectrumCount));
        std::vector<int> heldEntries;
        for (std::size_t j = 0; j < kSpectrumCount; ++j) {
            if (problem.held[j][i]) heldEntries.push_back(static_cast<int>(j));
            else if (problem.settings.floorAtZero) ceresProblem.SetParameterLowerBound(block, static_cast<int>(j), 0.0);
        }
        if (heldEntries.size() == kSpectrumCount) ceresProblem.SetParameterBlockConstant(block);
        else if (!heldEntries.empty())
            ceresProblem.SetManifold(block, new ceres::SubsetManifold(static_cast<int>(kSpectrumCount), heldEntries));
        if (!entries[i].empty())
            ceresProblem.AddResidualBlock(new SampleCost(models, leaves, problem.held, i, std::move(entries[i])),
                                          nullptr, block, &diameter);
    }
}

// The curvature of K: of kappa / D0 where free, K where held; the diameter's
// share in it over one step is left out.
void addCurvatureBlocks(const SpectrumMask& held, const CurvatureFactors& factors, double D0,
                        ScaledSpectra& scaled, ceres::Problem& ceresProblem) {
    for (std::size_t i = 1; i + 1 < kSamples; ++i)
        for (std::size_t j = 0; j < kSpectrumCount; ++j) {
            if (factors[i][j] == 0) continue;
            if (held[j][i - 1] && held[j][i] && held[j][i + 1]) continue;
            std::array<double, 3> scales;
            for (std::size_t b = 0; b < 3; ++b) scales[b] = held[j][i - 1 + b] ? 1.0 : 1.0 / D0;
            ceresProblem.AddResidualBlock(new CurvatureCost(j, factors[i][j], scales), nullptr,
                                          scaled.values[i - 1].data(), scaled.values[i].data(),
                                          scaled.values[i + 1].data());
        }
}

// The normal equations are block-banded (see calibration.h): a sparse
// Cholesky factorisation, Eigen's by name rather than the build's default
// (SuiteSparse where the solver has it), which would factorise otherwise.
ceres::Solver::Options spectraSolverOptions() {
    ceres::Solver::Options options = levenbergMarquardtOptions(
        ceres::SPARSE_NORMAL_CHOLESKY, 10, {.function = 1e-9, .parameter = 1e-10, .gradient = 1e-14});
    options.sparse_linear_algebra_library_type = ceres::EIGEN_SPARSE;
    return options;
}

// Every leaf takes the new diameter, and the baseline that keeps its
// beta = D * b of the step.
void adoptDiameter(const ScaledSpectra& scaled, double diameter, std::vector<CalibrationLeaf>& leaves) {
    for (std::size_t l = 0; l < leaves.size(); ++l) {
        LeafParameters& p = leaves[l].parameters;
        p.cellDiameter = diameter;
        ParameterBounds bounds = validRange(8);
        // The leaves' step, next, moves a baseline the new diameter pushed
        // off its range back inside.
        p.baselineAbsorption = std::clamp(scaled.baselines[l] / diameter, bounds.lower, bounds.upper);
    }
}

}  // namespace

void fitSpectra(const CalibrationProblem& problem, std::vector<CalibrationLeaf>& leaves, SampleCoefficients& K,
                double& diameter, const CurvatureFactors& factors, WaitingTeam& team) {
    const double D0 = diameter;
    ScaledSpectra scaled = scaledSpectraOf(K, problem.held, leaves, D0);
    LeafModels models(problem.engine, leaves, scaled, diameter, team);
    ceres::Problem::Options options;
    options.evaluation_callback = &models;
    ceres::Problem ceresProblem(options);
    ceresProblem.AddParameterBlock(&diameter, 1);
    ceresProblem.SetParameterLowerBound(&diameter, 0, physicalDomain(0).lower);
    if (!problem.diameterFree) ceresProblem.SetParameterBlockConstant(&diameter);
    addSampleBlocks(problem, models, leaves, scaled, diameter, ceresProblem);
    addCurvatureBlocks(problem.held, factors, D0, scaled, ceresProblem);
    ceres::Solver::Summary summary;
    ceres::Solve(spectraSolverOptions(), &ceresProblem, &summary);
    K = scaled.coefficients(diameter);
    adoptDiameter(scaled, diameter, leaves);
}

}  // namespace foliara
