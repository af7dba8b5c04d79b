#include "inversion/calibration.h"

#include <ceres/ceres.h>
#include <ceres/evaluation_callback.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <cstdio>

#include "inversion/free_parameters.h"
#include "inversion/solver_options.h"
#include "model/batch_engine.h"
#include "model/cell_optics.h"
#include "model/thread_team.h"

namespace foliara {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr auto kSamples = static_cast<std::size_t>(kSampleCount);
// Central difference of R and T in the absorption term, relative to it:
// truncation (h^2) and the noise of the 49th iterate of Rinf balance near here.
constexpr double kAbsorptionStep = 1e-4;
// Forward difference in the air space and the thickness, unit coordinates.
constexpr double kStructureStep = 1e-6;
// The alternation stops when a round lowers the cost by less than this share.
constexpr double kRoundTolerance = 1e-5;
// A leaf's fit from its starts, and from where the last round left it: a
// leaf whose parameter sits on a bound creeps along it, and the next round
// goes on from there.
constexpr int kLeafIterations = 100;
constexpr int kLeafIterationsPerRound = 12;
// Rounds of a cross-validation fold, which starts from the calibration of
// all leaves and only has to forget the leaves it holds out.
constexpr int kFoldRounds = 8;
// An estimate this close to a bound (unit coordinates) is on it.
constexpr double kBoundTolerance = 1e-6;
// The curvature penalty is relative to the starting coefficient, but never
// to less than this share of the spectrum's largest, so that the tails of a
// spectrum, thousands of times smaller than its peak, are not held stiffer
// than the peak.
constexpr double kSmallestScale = 1e-3;
// The model error is smoothed over this many samples on each side (25 nm in all).
constexpr int kSmoothingHalfWidth = 2;
// Starting points of each leaf's first fit: air space x thickness.
constexpr double kStartAirSpace[] = {0.02, 0.05, 0.09};
constexpr double kStartThickness[] = {1.2, 1.8, 3.0};

// The weight parameter of each spectrum, in table order.
std::size_t weightIndex(std::size_t j) {
    for (std::size_t k = 0; k < kParameterTable.size(); ++k)
        if (kParameterTable[k].member == kAbsorbers[j].weight) return k;
    return 0;
}

using Coefficients = std::vector<std::array<double, kSpectrumCount>>;  // [sample][spectrum]

Coefficients coefficientsOf(const CoefficientSpectra& spectra) {
    Coefficients K(kSamples);
    for (std::size_t i = 0; i < kSamples; ++i)
        for (std::size_t j = 0; j < kSpectrumCount; ++j) K[i][j] = (spectra.*kAbsorbers[j].spectrum)[i];
    return K;
}

CoefficientSpectra spectraOf(const Coefficients& K) {
    CoefficientSpectra spectra;
    for (std::size_t i = 0; i < kSamples; ++i)
        for (std::size_t j = 0; j < kSpectrumCount; ++j) (spectra.*kAbsorbers[j].spectrum)[i] = K[i][j];
    return spectra;
}

// One leaf as the calibration sees it: its measured samples, the parameters
// it estimates, and its current parameters.
struct LeafData {
    const MeasuredLeaf* source = nullptr;
    std::vector<int> offsets;  // quantity * 421 + sample of each used value
    std::vector<double> measured;
    std::vector<int> free;     // table indices estimated for this leaf
    LeafParameters parameters;
};

bool excluded(const CalibrationSettings& settings, int sample) {
    double nm = wavelengthOf(sample);
    for (const WavelengthWindow& window : settings.exclude)
        if (nm >= window.first && nm <= window.last) return true;
    return false;
}

bool hasValues(const GridSeries& series) {
    return std::any_of(series.value.begin(), series.value.end(), [](double v) { return !std::isnan(v); });
}

LeafData leafDataOf(const MeasuredLeaf& leaf, const CalibrationSettings& settings) {
    LeafData data;
    data.source = &leaf;
    const std::string& name = leaf.spectrum.source;
    bool hasR = hasValues(leaf.spectrum.reflectance), hasT = hasValues(leaf.spectrum.transmittance);
    bool useR = hasR && settings.use != FitQuantities::Transmittance;
    bool useT = hasT && settings.use != FitQuantities::Reflectance;
    bool needR = settings.use == FitQuantities::Reflectance || settings.use == FitQuantities::Both;
    bool needT = settings.use == FitQuantities::Transmittance || settings.use == FitQuantities::Both;
    if ((needR && !hasR) || (needT && !hasT))
        throw CalibrationError{name + ": has no " + (needR && !hasR ? "reflectance" : "transmittance") +
                               " to calibrate with"};
    for (int q : {1, 2}) {
        if ((q == 1 && !useR) || (q == 2 && !useT)) continue;
        const GridSeries& series = q == 1 ? leaf.spectrum.reflectance : leaf.spectrum.transmittance;
        for (int i = 0; i < kSampleCount; ++i)
            if (!std::isnan(series.value[i]) && !excluded(settings, i)) {
                data.offsets.push_back(q * kSampleCount + i);
                data.measured.push_back(series.value[i]);
            }
    }
    bool anyContent = false;
    data.parameters = settings.start;
    for (std::size_t j = 0; j < kSpectrumCount; ++j) {
        std::size_t k = weightIndex(j);
        if (k == kStructureParameters[2]) continue;  // albino absorption: structure
        anyContent = anyContent || leaf.isMeasured(k);
    }
    if (!anyContent) {
        std::string names;
        for (std::size_t j = 0; j < kSpectrumCount; ++j)
            if (weightIndex(j) != kStructureParameters[2])
                names += (names.empty() ? "" : ", ") + std::string(kParameterTable[weightIndex(j)].field);
        throw CalibrationError{name + ": no content measured (" + names + " all missing)"};
    }
    for (std::size_t k = 1; k < kParameterTable.size(); ++k) {
        if (leaf.isMeasured(k)) {
            if (!(leaf.measured[k] >= physicalDomain(k).lower))
                throw CalibrationError{name + ": " + std::string(kParameterTable[k].field) + " = " +
                                       generalText(leaf.measured[k]) + " is outside the model's domain"};
            data.parameters.*kParameterTable[k].member = leaf.measured[k];
            continue;
        }
        auto structure = std::find(kStructureParameters.begin(), kStructureParameters.end(), k);
        bool estimated = structure != kStructureParameters.end()
                             ? settings.leafFree[static_cast<std::size_t>(structure - kStructureParameters.begin())]
                             : true;
        if (estimated) data.free.push_back(static_cast<int>(k));
    }
    if (data.measured.size() <= data.free.size())
        throw CalibrationError{name + ": " + std::to_string(data.measured.size()) + " samples left for " +
                               std::to_string(data.free.size()) + " parameters of its own"};
    return data;
}

// The model's R and T of a leaf at every sample, and their derivatives with
// respect to its cells' absorption term at each sample.
struct LeafModel {
    std::vector<double> a;
    std::vector<double> values;  // kBatchValuesPerLeaf
    std::vector<double> perAbsorption;  // the same layout; empty unless asked
    bool finite = true;
};

void absorptionsOf(const LeafParameters& p, const Coefficients& K, std::vector<double>& a) {
    a.resize(kSamples);
    for (std::size_t i = 0; i < kSamples; ++i)
        a[i] = cellAbsorption(p, [&](std::size_t j) { return K[i][j]; });
}

bool allFinite(const std::vector<double>& values, const std::vector<int>& offsets) {
    return std::all_of(offsets.begin(), offsets.end(),
                       [&](int o) { return std::isfinite(values[static_cast<std::size_t>(o)]); });
}

void computeLeafModel(const BatchEngine& engine, const LeafData& leaf, const Coefficients& K,
                      bool derivatives, LeafModel& model) {
    const LeafParameters& p = leaf.parameters;
    absorptionsOf(p, K, model.a);
    model.values.resize(kBatchValuesPerLeaf);
    engine.computeFromAbsorption(model.a.data(), p.airSpaceDeterminant, p.leafThickness, model.values.data());
    model.finite = allFinite(model.values, leaf.offsets);
    if (!derivatives || !model.finite) return;
    std::vector<double> up(kSamples), down(kSamples), upValues(kBatchValuesPerLeaf),
        downValues(kBatchValuesPerLeaf);
    for (std::size_t i = 0; i < kSamples; ++i) {
        up[i] = model.a[i] * (1 + kAbsorptionStep);
        down[i] = model.a[i] * (1 - kAbsorptionStep);
    }
    engine.computeFromAbsorption(up.data(), p.airSpaceDeterminant, p.leafThickness, upValues.data());
    engine.computeFromAbsorption(down.data(), p.airSpaceDeterminant, p.leafThickness, downValues.data());
    model.perAbsorption.assign(kBatchValuesPerLeaf, 0.0);
    for (int o : leaf.offsets) {
        auto k = static_cast<std::size_t>(o);
        std::size_t i = k % kSamples;
        model.perAbsorption[k] = (upValues[k] - downValues[k]) / (up[i] - down[i]);
        if (!std::isfinite(model.perAbsorption[k])) model.finite = false;
    }
}

double squaredMisfit(const LeafData& leaf, const std::vector<double>& values) {
    double sum = 0;
    for (std::size_t k = 0; k < leaf.offsets.size(); ++k) {
        double r = values[static_cast<std::size_t>(leaf.offsets[k])] - leaf.measured[k];
        sum += r * r;
    }
    return sum;
}

// ---------------------------------------------------------------------------
// One leaf's parameters, the spectra given.

class LeafCost final : public ceres::CostFunction {
public:
    LeafCost(const BatchEngine& engine, LeafData& leaf, const Coefficients& K)
        : engine_(engine), leaf_(leaf), K_(K) {
        set_num_residuals(static_cast<int>(leaf.offsets.size()));
        mutable_parameter_block_sizes()->push_back(static_cast<int>(leaf.free.size()));
    }

    LeafParameters at(const double* u) const {
        LeafParameters p = leaf_.parameters;
        for (std::size_t c = 0; c < leaf_.free.size(); ++c)
            p.*kParameterTable[leaf_.free[c]].member = fromUnit(leaf_.free[c], u[c]);
        return p;
    }

    bool Evaluate(double const* const* parameters, double* residuals, double** jacobians) const override {
        const double* u = parameters[0];
        LeafData probe = leaf_;
        probe.parameters = at(u);
        const bool wantJacobian = jacobians != nullptr && jacobians[0] != nullptr;
        LeafModel model;
        computeLeafModel(engine_, probe, K_, wantJacobian, model);
        if (!model.finite) return false;
        const std::size_t n = leaf_.offsets.size(), p = leaf_.free.size();
        for (std::size_t k = 0; k < n; ++k)
            residuals[k] = model.values[static_cast<std::size_t>(leaf_.offsets[k])] - leaf_.measured[k];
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
        return true;
    }

private:
    const BatchEngine& engine_;
    LeafData& leaf_;
    const Coefficients& K_;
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
void fitLeaf(const BatchEngine& engine, LeafData& leaf, const Coefficients& K, bool searchStarts) {
    if (leaf.free.empty()) return;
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
    if (summary.IsSolutionUsable()) leaf.parameters = cost.at(u.data());
}

void fitLeaves(const BatchEngine& engine, std::vector<LeafData>& leaves, const Coefficients& K,
               bool searchStarts, int threads) {
    const int team = startableTeam(threads, leaves.size());
    const auto count = static_cast<std::ptrdiff_t>(leaves.size());
#pragma omp parallel for num_threads(team) schedule(dynamic, 1)
    for (std::ptrdiff_t l = 0; l < count; ++l)
        fitLeaf(engine, leaves[static_cast<std::size_t>(l)], K, searchStarts);
}

// ---------------------------------------------------------------------------
// The spectra and the diameter, the leaves given.

// In the spectra's step the free coefficients are carried as their
// products with the diameter, kappa = D * K, and each leaf's baseline as
// beta = D * b, both held by the leaves' step: the absorption term is then
// a = D * (sum of held w K) + (sum of free w kappa) + beta, so that the
// diameter moves only what the held entries fix. With K and b themselves,
// a change of D would be undone by the free K and the baselines, round
// after round, along a valley the alternation crosses in tiny steps.
struct ScaledSpectra {
    Coefficients values;   // K where held, kappa where free
    const SpectrumMask* held = nullptr;
    std::vector<double> baselines;  // beta of each leaf

    // K of the point with diameter D.
    Coefficients coefficients(double D) const {
        Coefficients K = values;
        for (std::size_t i = 0; i < kSamples; ++i)
            for (std::size_t j = 0; j < kSpectrumCount; ++j)
                if (!(*held)[j][i]) K[i][j] = values[i][j] / D;
        return K;
    }
};

// The model of every leaf at the point Ceres is about to evaluate, computed
// in parallel once for all wavelengths' residual blocks; each block then
// only reads its sample. Ceres itself runs on one thread, so that its sums
// come in one order.
class LeafModels final : public ceres::EvaluationCallback {
public:
    LeafModels(const BatchEngine& engine, std::vector<LeafData>& leaves, const ScaledSpectra& scaled,
               const double& diameter, int threads)
        : engine_(engine), leaves_(leaves), scaled_(scaled), diameter_(diameter), threads_(threads),
          models_(leaves.size()) {}

    void PrepareForEvaluation(bool jacobians, bool newPoint) override {
        if (!newPoint && (!jacobians || withJacobians_)) return;
        K_ = scaled_.coefficients(diameter_);
        const int team = startableTeam(threads_, leaves_.size());
        const auto count = static_cast<std::ptrdiff_t>(leaves_.size());
#pragma omp parallel for num_threads(team) schedule(dynamic, 4)
        for (std::ptrdiff_t l = 0; l < count; ++l) {
            auto index = static_cast<std::size_t>(l);
            LeafParameters& p = leaves_[index].parameters;
            p.cellDiameter = diameter_;
            p.baselineAbsorption = scaled_.baselines[index] / diameter_;
            computeLeafModel(engine_, leaves_[index], K_, jacobians, models_[index]);
        }
        withJacobians_ = jacobians;
    }

    const LeafModel& model(std::size_t leaf) const { return models_[leaf]; }

private:
    const BatchEngine& engine_;
    std::vector<LeafData>& leaves_;
    const ScaledSpectra& scaled_;
    const double& diameter_;
    int threads_;
    Coefficients K_;
    std::vector<LeafModel> models_;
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

    SampleCost(const LeafModels& models, const std::vector<LeafData>& leaves, const SpectrumMask& held,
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
            const LeafModel& model = models_.model(e.leaf);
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
    const std::vector<LeafData>& leaves_;
    const SpectrumMask& held_;
    std::size_t sample_;
    std::vector<Entry> entries_;
};

// The curvature of one spectrum at one sample, relative to its starting
// coefficient there: weight * (K[i-1] - 2 K[i] + K[i+1]) / scale.
class CurvatureCost final : public ceres::SizedCostFunction<1, kSpectrumCount, kSpectrumCount, kSpectrumCount> {
public:
    CurvatureCost(std::size_t spectrum, double factor, std::array<double, 3> scales = {1, 1, 1})
        : spectrum_(spectrum), factor_(factor), scales_(scales) {}

    bool Evaluate(double const* const* parameters, double* residuals, double** jacobians) const override {
        const double slopes[3] = {factor_ * scales_[0], -2 * factor_ * scales_[1], factor_ * scales_[2]};
        residuals[0] = (slopes[0] * parameters[0][spectrum_] + slopes[1] * parameters[1][spectrum_]) +
                       slopes[2] * parameters[2][spectrum_];
        if (jacobians == nullptr) return true;
        for (int b = 0; b < 3; ++b) {
            if (jacobians[b] == nullptr) continue;
            std::fill(jacobians[b], jacobians[b] + kSpectrumCount, 0.0);
            jacobians[b][spectrum_] = slopes[b];
        }
        return true;
    }

private:
    std::size_t spectrum_;
    double factor_;
    std::array<double, 3> scales_;
};

// The penalty's factor at each entry (0 where it is not penalised): the
// curvature is counted where the entry and both neighbours lie inside the
// spectrum's non-zero stretch.
std::vector<std::array<double, kSpectrumCount>> curvatureFactors(const Coefficients& start, double smoothness,
                                                                std::size_t leafCount) {
    std::vector<std::array<double, kSpectrumCount>> factors(kSamples);
    for (std::size_t j = 0; j < kSpectrumCount; ++j) {
        double largest = 0;
        for (std::size_t i = 0; i < kSamples; ++i) largest = std::max(largest, start[i][j]);
        for (std::size_t i = 0; i < kSamples; ++i) {
            factors[i][j] = 0;
            if (i == 0 || i + 1 == kSamples) continue;
            if (!(start[i - 1][j] > 0 && start[i][j] > 0 && start[i + 1][j] > 0)) continue;
            double scale = std::max(start[i][j], kSmallestScale * largest);
            // Per leaf, so that a weight means the same for any number of leaves.
            factors[i][j] = std::sqrt(smoothness * static_cast<double>(leafCount)) / scale;
        }
    }
    return factors;
}

double penaltyOf(const Coefficients& K, const std::vector<std::array<double, kSpectrumCount>>& factors) {
    double sum = 0;
    for (std::size_t i = 1; i + 1 < kSamples; ++i)
        for (std::size_t j = 0; j < kSpectrumCount; ++j) {
            if (factors[i][j] == 0) continue;
            double r = factors[i][j] * ((K[i - 1][j] - 2 * K[i][j]) + K[i + 1][j]);
            sum += r * r;
        }
    return sum;
}

struct Problem {
    const BatchEngine& engine;
    const Coefficients& start;
    const SpectrumMask& held;  // entries held, all spectra not free included
    const CalibrationSettings& settings;
    bool diameterFree;
};

void fitSpectra(const Problem& problem, std::vector<LeafData>& leaves, Coefficients& K, double& diameter,
                const std::vector<std::array<double, kSpectrumCount>>& factors) {
    const double D0 = diameter;
    ScaledSpectra scaled;
    scaled.values = K;
    scaled.held = &problem.held;
    for (std::size_t i = 0; i < kSamples; ++i)
        for (std::size_t j = 0; j < kSpectrumCount; ++j)
            if (!problem.held[j][i]) scaled.values[i][j] = K[i][j] * D0;
    for (const LeafData& leaf : leaves) scaled.baselines.push_back(leaf.parameters.baselineAbsorption * D0);
    LeafModels models(problem.engine, leaves, scaled, diameter, problem.settings.threads);
    ceres::Problem::Options options;
    options.evaluation_callback = &models;
    ceres::Problem ceresProblem(options);
    std::vector<std::vector<SampleCost::Entry>> entries(kSamples);
    for (std::size_t l = 0; l < leaves.size(); ++l)
        for (std::size_t k = 0; k < leaves[l].offsets.size(); ++k) {
            auto offset = static_cast<std::size_t>(leaves[l].offsets[k]);
            entries[offset % kSamples].push_back({l, offset, leaves[l].measured[k]});
        }
    ceresProblem.AddParameterBlock(&diameter, 1);
    ceresProblem.SetParameterLowerBound(&diameter, 0, physicalDomain(0).lower);
    if (!problem.diameterFree) ceresProblem.SetParameterBlockConstant(&diameter);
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
    // The curvature of K: of kappa / D0 where free, K where held; the
    // diameter's share in it over one step is left out.
    for (std::size_t i = 1; i + 1 < kSamples; ++i)
        for (std::size_t j = 0; j < kSpectrumCount; ++j) {
            if (factors[i][j] == 0) continue;
            if (problem.held[j][i - 1] && problem.held[j][i] && problem.held[j][i + 1]) continue;
            std::array<double, 3> scales;
            for (std::size_t b = 0; b < 3; ++b) scales[b] = problem.held[j][i - 1 + b] ? 1.0 : 1.0 / D0;
            ceresProblem.AddResidualBlock(new CurvatureCost(j, factors[i][j], scales), nullptr,
                                          scaled.values[i - 1].data(), scaled.values[i].data(),
                                          scaled.values[i + 1].data());
        }
    // The normal equations are block-banded (see calibration.h): a sparse
    // Cholesky factorisation, Eigen's by name rather than the build's default
    // (SuiteSparse where the solver has it), which would factorise otherwise.
    ceres::Solver::Options solver = levenbergMarquardtOptions(
        ceres::SPARSE_NORMAL_CHOLESKY, 10, {.function = 1e-9, .parameter = 1e-10, .gradient = 1e-14});
    solver.sparse_linear_algebra_library_type = ceres::EIGEN_SPARSE;
    ceres::Solver::Summary summary;
    ceres::Solve(solver, &ceresProblem, &summary);
    K = scaled.coefficients(diameter);
    for (std::size_t l = 0; l < leaves.size(); ++l) {
        LeafParameters& p = leaves[l].parameters;
        p.cellDiameter = diameter;
        ParameterBounds bounds = validRange(8);
        // The leaves' step, next, moves a baseline the new diameter pushed
        // off its range back inside.
        p.baselineAbsorption = std::clamp(scaled.baselines[l] / diameter, bounds.lower, bounds.upper);
    }
}

double dataCost(const BatchEngine& engine, const std::vector<LeafData>& leaves, const Coefficients& K,
                int threads) {
    std::vector<double> costs(leaves.size());
    const auto count = static_cast<std::ptrdiff_t>(leaves.size());
    const int team = startableTeam(threads, leaves.size());
#pragma omp parallel for num_threads(team) schedule(dynamic, 4)
    for (std::ptrdiff_t l = 0; l < count; ++l) {
        LeafModel model;
        auto index = static_cast<std::size_t>(l);
        computeLeafModel(engine, leaves[index], K, false, model);
        costs[index] = model.finite ? squaredMisfit(leaves[index], model.values) : std::numeric_limits<double>::infinity();
    }
    double sum = 0;
    for (double c : costs) sum += c;  // in leaf order, whatever the threads
    return sum;
}

struct Solution {
    Coefficients K;
    double diameter = 0;
    std::vector<LeafData> leaves;
    int rounds = 0;
    bool converged = false;
    double cost = 0;
};

// The alternation from `s` (spectra, diameter and leaves; the leaves are
// first fitted from their starts unless `warm`), until a round lowers the
// cost by less than kRoundTolerance of it or `rounds` are done.
Solution solveCalibration(const Problem& problem, Solution s, bool warm, double smoothness, int rounds) {
    for (LeafData& leaf : s.leaves) leaf.parameters.cellDiameter = s.diameter;
    auto factors = curvatureFactors(problem.start, smoothness, s.leaves.size());
    if (!warm) fitLeaves(problem.engine, s.leaves, s.K, true, problem.settings.threads);
    double cost = dataCost(problem.engine, s.leaves, s.K, problem.settings.threads) + penaltyOf(s.K, factors);
    s.converged = false;
    for (s.rounds = 0; s.rounds < rounds;) {
        fitSpectra(problem, s.leaves, s.K, s.diameter, factors);
        fitLeaves(problem.engine, s.leaves, s.K, false, problem.settings.threads);
        ++s.rounds;
        double next = dataCost(problem.engine, s.leaves, s.K, problem.settings.threads) + penaltyOf(s.K, factors);
        bool small = !(cost - next > kRoundTolerance * cost);
        cost = next;
        if (small) {
            s.converged = true;
            break;
        }
    }
    s.cost = cost / 2;
    return s;
}

double rmsOf(const LeafData& leaf, const std::vector<double>& values, int quantity) {
    double sum = 0;
    int count = 0;
    for (std::size_t k = 0; k < leaf.offsets.size(); ++k) {
        if (leaf.offsets[k] / kSampleCount != quantity) continue;
        double r = values[static_cast<std::size_t>(leaf.offsets[k])] - leaf.measured[k];
        sum += r * r;
        ++count;
    }
    return count > 0 ? std::sqrt(sum / count) : kNaN;
}

double median(std::vector<double> values) {
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return std::isnan(v); }), values.end());
    if (values.empty()) return kNaN;
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Folds of whole groups, the largest groups first, each to the fold with the
// fewest leaves so far (ties: the first), so that the folds are as even as
// whole groups allow.
std::vector<int> foldsOf(std::span<const MeasuredLeaf> leaves, int folds) {
    std::map<std::string, std::size_t> sizes;
    for (const MeasuredLeaf& leaf : leaves) ++sizes[leaf.group];
    std::vector<std::pair<std::string, std::size_t>> groups(sizes.begin(), sizes.end());
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::size_t> filled(static_cast<std::size_t>(folds), 0);
    std::map<std::string, int> foldOf;
    for (const auto& [name, size] : groups) {
        auto f = static_cast<std::size_t>(std::min_element(filled.begin(), filled.end()) - filled.begin());
        filled[f] += size;
        foldOf[name] = static_cast<int>(f);
    }
    std::vector<int> fold;
    for (const MeasuredLeaf& leaf : leaves) fold.push_back(foldOf[leaf.group]);
    return fold;
}

// Held-out residuals of all leaves, [leaf][offset], NaN where unused.
using Residuals = std::vector<std::vector<double>>;

struct CrossValidation {
    CrossValidationPoint point;
    Residuals residuals;
};

// Each fold starts from `full`, the calibration of all leaves at this
// smoothness, without the leaves it holds out.
CrossValidation crossValidate(const Problem& problem, const Solution& full, const std::vector<LeafData>& fresh,
                              const std::vector<int>& fold, int folds, double smoothness,
                              const std::function<void()>& onCalibration) {
    const std::vector<LeafData>& all = full.leaves;
    CrossValidation cv;
    cv.point.smoothness = smoothness;
    cv.residuals.assign(all.size(), std::vector<double>(kBatchValuesPerLeaf, kNaN));
    std::vector<double> rmsR(all.size(), kNaN), rmsT(all.size(), kNaN);
    double sum = 0;
    std::size_t count = 0;
    for (int f = 0; f < folds; ++f) {
        Solution start;
        start.K = full.K;
        start.diameter = full.diameter;
        std::vector<LeafData> held;
        std::vector<std::size_t> heldIndex;
        for (std::size_t l = 0; l < all.size(); ++l) {
            if (fold[l] == f) held.push_back(fresh[l]), heldIndex.push_back(l);
            else start.leaves.push_back(all[l]);
        }
        if (held.empty() || start.leaves.empty()) continue;
        Solution s = solveCalibration(problem, std::move(start), true, smoothness, kFoldRounds);
        for (LeafData& leaf : held) leaf.parameters.cellDiameter = s.diameter;
        fitLeaves(problem.engine, held, s.K, true, problem.settings.threads);
        for (std::size_t h = 0; h < held.size(); ++h) {
            LeafModel model;
            computeLeafModel(problem.engine, held[h], s.K, false, model);
            std::size_t l = heldIndex[h];
            rmsR[l] = rmsOf(held[h], model.values, 1);
            rmsT[l] = rmsOf(held[h], model.values, 2);
            for (std::size_t k = 0; k < held[h].offsets.size(); ++k) {
                auto o = static_cast<std::size_t>(held[h].offsets[k]);
                double r = model.values[o] - held[h].measured[k];
                if (!std::isfinite(r)) continue;
                cv.residuals[l][o] = r;
                sum += r * r;
                ++count;
            }
        }
        if (onCalibration) onCalibration();
    }
    cv.point.medianRmseReflectance = median(rmsR);
    cv.point.medianRmseTransmittance = median(rmsT);
    cv.point.rmse = count > 0 ? std::sqrt(sum / static_cast<double>(count)) : kNaN;
    return cv;
}

// The spread of held-out residuals per sample (root mean square over the
// leaves, smoothed), and the lag-1 correlation of the residuals in units of it.
void modelErrorOf(const Residuals& residuals, int quantity, SampleArray& sigma, double& length) {
    SampleArray variance;
    std::array<int, kSampleCount> counts{};
    variance.fill(0);
    for (const auto& leaf : residuals)
        for (int i = 0; i < kSampleCount; ++i) {
            double r = leaf[static_cast<std::size_t>(quantity * kSampleCount + i)];
            if (std::isnan(r)) continue;
            variance[static_cast<std::size_t>(i)] += r * r;
            ++counts[static_cast<std::size_t>(i)];
        }
    for (int i = 0; i < kSampleCount; ++i) {
        double sum = 0;
        int n = 0;
        for (int d = -kSmoothingHalfWidth; d <= kSmoothingHalfWidth; ++d) {
            int k = i + d;
            if (k < 0 || k >= kSampleCount || counts[static_cast<std::size_t>(k)] == 0) continue;
            sum += variance[static_cast<std::size_t>(k)] / counts[static_cast<std::size_t>(k)];
            ++n;
        }
        sigma[static_cast<std::size_t>(i)] = n > 0 ? std::sqrt(sum / n) : kNaN;
    }
    // Samples no held-out leaf reached take the nearest sample's value.
    for (int pass = 0; pass < 2; ++pass)
        for (int step = 0; step < kSampleCount; ++step) {
            int i = pass == 0 ? step : kSampleCount - 1 - step;
            int from = pass == 0 ? i - 1 : i + 1;
            if (std::isnan(sigma[static_cast<std::size_t>(i)]) && from >= 0 && from < kSampleCount)
                sigma[static_cast<std::size_t>(i)] = sigma[static_cast<std::size_t>(from)];
        }
    double product = 0, first = 0, second = 0;
    for (const auto& leaf : residuals)
        for (int i = 0; i + 1 < kSampleCount; ++i) {
            double r0 = leaf[static_cast<std::size_t>(quantity * kSampleCount + i)];
            double r1 = leaf[static_cast<std::size_t>(quantity * kSampleCount + i + 1)];
            if (std::isnan(r0) || std::isnan(r1)) continue;
            double z0 = r0 / sigma[static_cast<std::size_t>(i)], z1 = r1 / sigma[static_cast<std::size_t>(i + 1)];
            product += z0 * z1, first += z0 * z0, second += z1 * z1;
        }
    double rho = first > 0 && second > 0 ? product / std::sqrt(first * second) : 0;
    length = rho > 0 && rho < 1 ? -kWavelengthStep / std::log(rho) : 0;
}

bool anyMeasured(std::span<const MeasuredLeaf> leaves, std::size_t k) {
    return std::any_of(leaves.begin(), leaves.end(), [&](const MeasuredLeaf& leaf) { return leaf.isMeasured(k); });
}

}  // namespace

CalibrationResult calibrate(std::span<const MeasuredLeaf> leaves, const CoefficientSpectra& start,
                            const CalibrationSettings& settings, const CalibrationProgress& progress) {
    if (leaves.empty()) throw CalibrationError{"no leaf to calibrate"};
    if (settings.smoothness && !(*settings.smoothness >= 0 && std::isfinite(*settings.smoothness)))
        throw CalibrationError{"smoothness " + generalText(*settings.smoothness) + ": must be 0 or more"};
    std::vector<LeafData> all;
    for (const MeasuredLeaf& leaf : leaves) all.push_back(leafDataOf(leaf, settings));

    CalibrationResult result;
    const Coefficients K0 = coefficientsOf(start);
    SpectrumMask held = settings.held;
    for (std::size_t j = 0; j < kSpectrumCount; ++j)
        for (std::size_t i = 0; i < kSamples; ++i)
            held[j][i] = held[j][i] || !settings.freeSpectra[j] || !(K0[i][j] > 0);
    // A free spectrum whose weight no leaf has measured keeps its largest
    // entry: otherwise its scale and its weight trade freely.
    for (std::size_t j = 0; j < kSpectrumCount; ++j) {
        if (!settings.freeSpectra[j] || anyMeasured(leaves, weightIndex(j))) continue;
        bool anchored = false;
        std::size_t largest = 0;
        for (std::size_t i = 0; i < kSamples; ++i) {
            anchored = anchored || (held[j][i] && K0[i][j] > 0);
            if (K0[i][j] > K0[largest][j]) largest = i;
        }
        if (anchored || !(K0[largest][j] > 0)) continue;
        held[j][largest] = true;
        result.notes.push_back(std::string(kParameterTable[weightIndex(j)].field) +
                               " is measured on no leaf: its spectrum keeps its largest entry, at " +
                               std::to_string(wavelengthOf(static_cast<int>(largest))) + " nm, to set its scale");
    }
    // The diameter scales every absorption: it is told apart from the spectra
    // only through a held non-zero entry of a spectrum whose weight is measured.
    bool anchoredDiameter = false;
    for (std::size_t j = 0; j < kSpectrumCount; ++j) {
        if (!anyMeasured(leaves, weightIndex(j))) continue;
        for (std::size_t i = 0; i < kSamples; ++i) anchoredDiameter = anchoredDiameter || (held[j][i] && K0[i][j] > 0);
    }
    bool diameterFree = settings.diameterFree && anchoredDiameter;
    if (settings.diameterFree && !anchoredDiameter)
        result.notes.push_back("cellDiameter held at " + generalText(settings.start.cellDiameter) +
                               ": no spectrum whose content is measured keeps an entry, so the diameter "
                               "would only scale the spectra");

    int mostFree = 0, freeCount = 0;
    std::size_t widest = 0;
    for (std::size_t i = 0; i < kSamples; ++i) {
        int n = 0;
        for (std::size_t j = 0; j < kSpectrumCount; ++j) n += held[j][i] ? 0 : 1;
        freeCount += n;
        if (n > mostFree) mostFree = n, widest = i;
    }
    result.freeCoefficients = freeCount + (diameterFree ? 1 : 0);
    if (static_cast<int>(leaves.size()) <= mostFree)
        throw CalibrationError{std::to_string(leaves.size()) + (leaves.size() == 1 ? " leaf" : " leaves") +
                               " cannot determine " + std::to_string(mostFree) + " free coefficients at " +
                               std::to_string(wavelengthOf(static_cast<int>(widest))) +
                               " nm: give more leaves than free spectra"};

    std::map<std::string, int> groups;
    for (const MeasuredLeaf& leaf : leaves) ++groups[leaf.group];
    const bool chooseSmoothness = !settings.smoothness.has_value();
    const int folds = std::min(settings.folds, static_cast<int>(groups.size()));
    if (folds < 2)
        throw CalibrationError{"cross-validation needs leaves of at least two groups (species); " +
                               std::to_string(groups.size()) + " given" +
                               (chooseSmoothness ? "; give the smoothness as a number" : "")};
    if (chooseSmoothness && settings.smoothnessCandidates.empty())
        throw CalibrationError{"no smoothness to choose from"};

    const BatchEngine engine(start);
    const Problem problem{engine, K0, held, settings, diameterFree};
    const std::vector<int> fold = foldsOf(leaves, folds);
    std::vector<double> candidates =
        chooseSmoothness ? settings.smoothnessCandidates : std::vector<double>{*settings.smoothness};
    const std::size_t total = candidates.size() * static_cast<std::size_t>(folds + 1) + 1;
    std::size_t done = 0;
    auto step = [&] {
        ++done;
        if (progress) progress(done, total);
    };
    if (progress) progress(0, total);

    // Before: the leaves fitted to the starting spectra.
    std::vector<LeafData> before = all;
    fitLeaves(engine, before, K0, true, settings.threads);
    step();

    // The calibration of all leaves at each smoothness, the largest first,
    // each starting from the one before; then its folds.
    std::vector<std::size_t> order(candidates.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return candidates[a] > candidates[b]; });
    std::vector<Solution> fulls(candidates.size());
    std::vector<CrossValidation> runs(candidates.size());
    Solution previous;
    previous.K = K0;
    previous.diameter = settings.start.cellDiameter;
    previous.leaves = all;
    bool warm = false;
    for (std::size_t c : order) {
        fulls[c] = solveCalibration(problem, previous, warm, candidates[c], settings.maximumRounds);
        step();
        runs[c] = crossValidate(problem, fulls[c], all, fold, folds, candidates[c], step);
        previous = fulls[c];
        warm = true;
    }
    std::size_t chosen = 0;
    for (std::size_t c = 0; c < runs.size(); ++c) {
        result.crossValidation.push_back(runs[c].point);
        if (runs[c].point.rmse < runs[chosen].point.rmse) chosen = c;
    }
    result.smoothness = candidates[chosen];
    result.smoothnessChosen = chooseSmoothness;
    modelErrorOf(runs[chosen].residuals, 1, result.modelError.reflectance, result.modelError.correlationReflectance);
    modelErrorOf(runs[chosen].residuals, 2, result.modelError.transmittance,
                 result.modelError.correlationTransmittance);
    result.modelError.present = true;
    const Solution& s = fulls[chosen];
    result.spectra = spectraOf(s.K);
    result.cellDiameter = s.diameter;
    result.diameterEstimated = diameterFree;
    result.rounds = s.rounds;
    result.converged = s.converged;
    result.cost = s.cost;
    for (std::size_t l = 0; l < s.leaves.size(); ++l) {
        const LeafData& leaf = s.leaves[l];
        CalibratedLeaf out;
        out.source = leaf.source->spectrum.source;
        out.group = leaf.source->group;
        out.parameters = leaf.parameters;
        LeafModel model;
        computeLeafModel(engine, before[l], K0, false, model);
        out.rmseReflectanceBefore = rmsOf(before[l], model.values, 1);
        out.rmseTransmittanceBefore = rmsOf(before[l], model.values, 2);
        computeLeafModel(engine, leaf, s.K, false, model);
        out.rmseReflectanceAfter = rmsOf(leaf, model.values, 1);
        out.rmseTransmittanceAfter = rmsOf(leaf, model.values, 2);
        for (int k : leaf.free) {
            ParameterBounds bounds = validRange(static_cast<std::size_t>(k));
            double u = toUnit(k, leaf.parameters.*kParameterTable[k].member);
            out.atBound[static_cast<std::size_t>(k)] =
                u - toUnit(k, bounds.lower) < kBoundTolerance || toUnit(k, bounds.upper) - u < kBoundTolerance;
        }
        result.leaves.push_back(std::move(out));
    }
    return result;
}

}  // namespace foliara
