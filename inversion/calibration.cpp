/*
 * Carries a calibration from its settings to the finished result. Each leaf becomes fit data once;
 * one copy is fitted to the starting spectra for the figures before, while every candidate
 * smoothness gets an alternation over all leaves and a cross-validation. The smallest held-out
 * RMSE picks the run whose spectra, diameter and leaves are returned. The structure prior is
 * learned last, since it is fitted with that run's spectra, diameter and model error. The fit data
 * point back to the caller's leaves, which must stay in place throughout.
 */
#include "inversion/calibration.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "inversion/calibration_alternation.h"
#include "inversion/calibration_leaf_step.h"
#include "inversion/calibration_unknowns.h"
#include "inversion/cross_validation.h"
#include "inversion/free_parameters.h"
#include "inversion/model_error_estimate.h"
#include "inversion/structure_prior_learning.h"

namespace foliara {
namespace {

// An estimate this close to a bound (unit coordinates) is on it.
constexpr double kBoundTolerance = 1e-6;

// Written as negated comparisons so that NaN, for which >= 0 is false, is refused along with
// negative and infinite values. Zero passes.
void checkSettings(const CalibrationSettings& settings) {
    if (settings.smoothness && !(*settings.smoothness >= 0 && std::isfinite(*settings.smoothness)))
        throw CalibrationError{"smoothness " + generalText(*settings.smoothness) + ": must be 0 or more"};
    if (!(settings.priorWeight >= 0 && std::isfinite(settings.priorWeight)))
        throw CalibrationError{"structure prior weight " + generalText(settings.priorWeight) + ": must be 0 or more"};
}

// The structure prior of the calibrated set, and a note of what it came from.
StructurePrior learnedPrior(std::span<const MeasuredLeaf> leaves, const CalibrationResult& result,
                            const CalibrationSettings& settings, std::vector<std::string>& notes) {
    // Reads the spectra, the diameter and the model error from `result`, so calibrate must have
    // filled these in before the call.
    FitSettings fit;
    fit.surface = settings.surface;
    fit.use = settings.use;
    fit.exclude = settings.exclude;
    fit.values.cellDiameter = result.cellDiameter;
    fit.modelError = result.modelError;
    const LearnedStructurePrior learned =
        learnStructurePrior(leaves, result.spectra, fit, settings.priorWeight, settings.threads);
    const std::string counted = std::to_string(learned.leaves) + " of " + std::to_string(leaves.size()) + " leaves";
    if (learned.prior.present)
        notes.push_back("structure prior learned from " + counted +
                        " fitted with their measured contents held, physical bounds; weight " +
                        generalText(settings.priorWeight));
    else if (learned.leaves < kStructureTermCount + 2)
        notes.push_back("no structure prior: " + counted + " fitted, too few to estimate its covariance");
    else
        notes.push_back("no structure prior: the structure of the " + counted +
                        " fitted has a covariance that is not positive definite (a term the same on every leaf)");
    return learned.prior;
}

// Keeps the order of `leaves`, on which the later pairing by index rests.
std::vector<CalibrationLeaf> calibrationLeavesOf(std::span<const MeasuredLeaf> leaves,
                                                 const CalibrationSettings& settings) {
    std::vector<CalibrationLeaf> all;
    for (const MeasuredLeaf& leaf : leaves) all.push_back(calibrationLeafOf(leaf, settings));
    return all;
}

// The smoothness given, or the candidates cross-validation chooses among.
std::vector<double> smoothnessesToTry(const CalibrationSettings& settings) {
    // A single given value still goes through cross-validation, because the model error is
    // estimated from the held-out residuals.
    if (settings.smoothness) return {*settings.smoothness};
    if (settings.smoothnessCandidates.empty()) throw CalibrationError{"no smoothness to choose from"};
    return settings.smoothnessCandidates;
}

// Counts the calibrations done for progress(done, total).
class ProgressCount {
public:
    // Reports 0 at once, before the first long step. An empty function is skipped, and the
    // reference means the caller's function must outlive the counter.
    ProgressCount(const CalibrationProgress& progress, std::size_t total) : progress_(progress), total_(total) {
        if (progress_) progress_(0, total_);
    }
    void step() {
        ++done_;
        if (progress_) progress_(done_, total_);
    }

private:
    const CalibrationProgress& progress_;
    std::size_t total_, done_ = 0;
};

struct SmoothnessRun {
    CalibrationState all;  // the calibration of all leaves
    CrossValidationRun heldOut;
};

// The calibration of all leaves at each smoothness, the largest first, each
// starting from the one before; then its folds. In the order of `candidates`.
std::vector<SmoothnessRun> calibrateAtEachSmoothness(const CalibrationProblem& problem,
                                                     const std::vector<CalibrationLeaf>& leaves,
                                                     const std::vector<int>& fold, int folds,
                                                     const std::vector<double>& candidates, ProgressCount& count) {
    // Sorts indices, not values, so that each run lands at its candidate's own place: 1e-5, 1e-4,
    // 1e-3, 1e-2 are solved in the order 3, 2, 1, 0.
    std::vector<std::size_t> order(candidates.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return candidates[a] > candidates[b]; });
    std::vector<SmoothnessRun> runs(candidates.size());
    CalibrationState previous;
    previous.K = problem.start;
    previous.diameter = problem.settings.start.cellDiameter;
    previous.leaves = leaves;
    // The first run starts cold, so its leaves are fitted from their starting parameters; later
    // ones take over the leaves of the run before.
    bool warm = false;
    for (std::size_t c : order) {
        runs[c].all = solveCalibration(problem, previous, warm, candidates[c], problem.settings.maximumRounds);
        count.step();
        runs[c].heldOut = crossValidate(problem, runs[c].all, leaves, fold, folds, candidates[c], [&] { count.step(); });
        // A copy, since the run itself is returned as well.
        previous = runs[c].all;
        warm = true;
    }
    return runs;
}

// The run of the smallest held-out RMSE, the first of equals.
std::size_t bestRun(const std::vector<SmoothnessRun>& runs) {
    std::size_t chosen = 0;
    // The strict comparison leaves ties with the earlier candidate, whatever order they were
    // solved in: in the default ascending list, the smaller smoothness.
    for (std::size_t c = 0; c < runs.size(); ++c)
        if (runs[c].heldOut.point.rmse < runs[chosen].heldOut.point.rmse) chosen = c;
    return chosen;
}

// A leaf as calibrated, with its misfit before (`before`, fitted to the
// starting spectra K0) and after (`after`, with the calibrated K).
CalibratedLeaf calibratedLeafOf(const BatchEngine& engine, const CalibrationLeaf& before, const SampleCoefficients& K0,
                                const CalibrationLeaf& after, const SampleCoefficients& K) {
    CalibratedLeaf out;
    out.source = after.source->spectrum.source;
    out.group = after.source->group;
    out.parameters = after.parameters;
    CalibrationLeafModel model;
    computeLeafModel(engine, before, K0, false, model);
    out.rmseReflectanceBefore = rmsOf(before, model.values, 1);
    out.rmseTransmittanceBefore = rmsOf(before, model.values, 2);
    // Overwrites model.values, so the figures before must have been read from it by now.
    computeLeafModel(engine, after, K, false, model);
    out.rmseReflectanceAfter = rmsOf(after, model.values, 1);
    out.rmseTransmittanceAfter = rmsOf(after, model.values, 2);
    out.surfaceReflectance = after.surface;
    // Only estimated parameters can be flagged; a measured one lying on its bound stays false.
    for (int k : after.free) {
        ParameterBounds bounds = validRange(static_cast<std::size_t>(k));
        // Compared in unit coordinates so that one tolerance serves parameters of different
        // scales: 5e-7 from a bound is on it, 2e-6 is not.
        double u = toUnit(k, after.parameters.*kParameterTable[k].member);
        out.atBound[static_cast<std::size_t>(k)] =
            u - toUnit(k, bounds.lower) < kBoundTolerance || toUnit(k, bounds.upper) - u < kBoundTolerance;
    }
    return out;
}

}  // namespace

CalibrationResult calibrate(std::span<const MeasuredLeaf> leaves, const CoefficientSpectra& start,
                            const CalibrationSettings& settings, const CalibrationProgress& progress) {
    if (leaves.empty()) throw CalibrationError{"no leaf to calibrate"};
    checkSettings(settings);
    const std::vector<CalibrationLeaf> all = calibrationLeavesOf(leaves, settings);
    const SampleCoefficients K0 = coefficientsOf(start);
    CalibrationUnknowns unknowns = calibrationUnknownsOf(leaves, K0, settings);
    const int folds = crossValidationFolds(leaves, settings);
    const std::vector<double> candidates = smoothnessesToTry(settings);

    const BatchEngine engine(start);
    const CalibrationProblem problem{engine, K0, unknowns.held, settings, unknowns.diameterFree};
    // For each candidate one step for all leaves and one a fold, plus the first fit and the prior:
    // 4 candidates and 4 folds give 4 * 5 + 2 = 22.
    ProgressCount count(progress, candidates.size() * static_cast<std::size_t>(folds + 1) + 2);
    // Fitted as a copy: the alternations below start from `all`, whose leaves still have their
    // starting parameters.
    std::vector<CalibrationLeaf> before = all;
    fitLeaves(engine, before, K0, true, settings.threads);
    count.step();
    const std::vector<SmoothnessRun> runs =
        calibrateAtEachSmoothness(problem, all, foldsOf(leaves, folds), folds, candidates, count);
    const std::size_t chosen = bestRun(runs);
    const CalibrationState& s = runs[chosen].all;

    CalibrationResult result;
    result.spectra = spectraOf(s.K);
    result.cellDiameter = s.diameter;
    result.diameterEstimated = unknowns.diameterFree;
    result.smoothness = candidates[chosen];
    result.smoothnessChosen = !settings.smoothness.has_value();
    for (const SmoothnessRun& run : runs) result.crossValidation.push_back(run.heldOut.point);
    // before[l] and s.leaves[l] are the same leaf, as both vectors were copied from `all`.
    for (std::size_t l = 0; l < s.leaves.size(); ++l)
        result.leaves.push_back(calibratedLeafOf(engine, before[l], K0, s.leaves[l], s.K));
    result.modelError = modelErrorEstimate(runs[chosen].heldOut.residuals);
    result.rounds = s.rounds;
    result.converged = s.converged;
    result.cost = s.cost;
    result.freeCoefficients = unknowns.freeCoefficients;
    // Moved in before learnedPrior appends its own note, which this assignment would otherwise
    // overwrite.
    result.notes = std::move(unknowns.notes);
    result.prior = learnedPrior(leaves, result, settings, result.notes);
    count.step();
    return result;
}

}  // namespace foliara
