/*
 * Measures how well a calibration predicts leaves it has not seen. Leaves are dealt to folds by
 * whole groups; for each fold the spectra are solved again from the remaining leaves, the held-out
 * leaves are fitted with those spectra, and the differences are gathered under each leaf's
 * original index. The fold numbers, the fresh leaves and the fully calibrated leaves must
 * therefore all be in the same order.
 */
#include "inversion/cross_validation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>

#include "inversion/calibration_gain.h"
#include "inversion/calibration_leaf_step.h"

namespace foliara {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Rounds of a cross-validation fold, which starts from the calibration of
// all leaves and only has to forget the leaves it holds out.
constexpr int kFoldRounds = 8;

}  // namespace

int crossValidationFolds(std::span<const MeasuredLeaf> leaves, const CalibrationSettings& settings) {
    std::map<std::string, int> groups;
    for (const MeasuredLeaf& leaf : leaves) ++groups[leaf.group];
    const bool chooseSmoothness = !settings.smoothness.has_value();
    const int folds = std::min(settings.folds, static_cast<int>(groups.size()));
    if (folds < 2)
        throw CalibrationError{"cross-validation needs leaves of at least two groups (species); " +
                               std::to_string(groups.size()) + " given" +
                               (chooseSmoothness ? "; give the smoothness as a number" : "")};
    return folds;
}

std::vector<int> foldsOf(std::span<const MeasuredLeaf> leaves, int folds) {
    std::map<std::string, std::size_t> sizes;
    for (const MeasuredLeaf& leaf : leaves) ++sizes[leaf.group];
    std::vector<std::pair<std::string, std::size_t>> groups(sizes.begin(), sizes.end());
    // The map hands the groups over sorted by name and the sort is stable, so groups of equal size
    // stay in name order and the folds do not depend on the order of the leaves. Sizes 5, 3, 3, 1
    // in two folds go to folds 0, 1, 1, 0, six leaves each.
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

CrossValidationRun crossValidate(const CalibrationProblem& problem, const CalibrationState& full,
                                 const std::vector<CalibrationLeaf>& fresh, const std::vector<int>& fold, int folds,
                                 double smoothness, const std::function<void()>& onFold) {
    const std::vector<CalibrationLeaf>& all = full.leaves;
    CrossValidationRun cv;
    cv.point.smoothness = smoothness;
    cv.residuals.assign(all.size(), std::vector<double>(kBatchValuesPerLeaf, kNaN));
    std::vector<double> rmsR(all.size(), kNaN), rmsT(all.size(), kNaN);
    double sum = 0;
    std::size_t count = 0;
    for (int f = 0; f < folds; ++f) {
        CalibrationState start;
        start.K = full.K;
        start.diameter = full.diameter;
        std::vector<CalibrationLeaf> held;
        std::vector<std::size_t> heldIndex;
        for (std::size_t l = 0; l < all.size(); ++l) {
            // Held-out leaves are taken as they were before any fit, since their fitted state in
            // full comes from spectra they helped to shape. The others keep their fitted state, as
            // a start close to the answer.
            if (fold[l] == f) held.push_back(fresh[l]), heldIndex.push_back(l);
            else start.leaves.push_back(all[l]);
        }
        // A fold with nothing to hold out or nothing to calibrate from is passed over without
        // calling onFold, and its leaves keep their NaN.
        if (held.empty() || start.leaves.empty()) continue;
        CalibrationState s = solveCalibration(problem, std::move(start), true, smoothness, kFoldRounds);
        // The cell diameter is taken from the calibration of the other leaves, as the spectra are.
        for (CalibrationLeaf& leaf : held) leaf.parameters.cellDiameter = s.diameter;
        fitLeaves(problem.engine, held, s.K, true, problem.settings.threads);
        for (std::size_t h = 0; h < held.size(); ++h) {
            CalibrationLeafModel model;
            computeLeafModel(problem.engine, held[h], s.K, false, model);
            std::size_t l = heldIndex[h];
            rmsR[l] = rmsOf(held[h], model.values, 1);
            rmsT[l] = rmsOf(held[h], model.values, 2);
            for (std::size_t k = 0; k < held[h].offsets.size(); ++k) {
                auto o = static_cast<std::size_t>(held[h].offsets[k]);
                double r = model.values[o] - modelledValue(held[h], k);
                // A value that is not finite stays NaN in the residuals and is left out of both
                // sum and count, so it cannot spoil the pooled RMSE.
                if (!std::isfinite(r)) continue;
                cv.residuals[l][o] = r;
                sum += r * r;
                ++count;
            }
        }
        if (onFold) onFold();
    }
    cv.point.medianRmseReflectance = medianOf(rmsR);
    cv.point.medianRmseTransmittance = medianOf(rmsT);
    // Pooled over single values, so a leaf with more of them weighs more; the two medians above
    // start from one figure per leaf.
    cv.point.rmse = count > 0 ? std::sqrt(sum / static_cast<double>(count)) : kNaN;
    return cv;
}

}  // namespace foliara
