#pragma once
// Cross-validation of a calibration, grouped: the leaves of one group (a
// species) are held out together, calibrated without, and then fitted with
// the spectra of the calibration that left them out.

#include <functional>
#include <span>
#include <vector>

#include "inversion/calibration_alternation.h"

namespace foliara {

// How many folds: the settings' number, or the number of groups where that is
// fewer. Throws CalibrationError where that is below two.
int crossValidationFolds(std::span<const MeasuredLeaf> leaves, const CalibrationSettings& settings);

// The fold of each leaf: whole groups, the largest first, each to the fold
// with the fewest leaves so far (ties: the first), so that the folds are as
// even as whole groups allow.
std::vector<int> foldsOf(std::span<const MeasuredLeaf> leaves, int folds);

// Held-out residuals of all leaves, [leaf][offset], NaN where unused.
using HeldOutResiduals = std::vector<std::vector<double>>;

struct CrossValidationRun {
    CrossValidationPoint point;
    HeldOutResiduals residuals;
};

// Each fold starts from `full`, the calibration of all leaves at this
// smoothness, without the leaves it holds out; `fresh` are the leaves as
// they were before any fit. onFold() after each fold.
CrossValidationRun crossValidate(const CalibrationProblem& problem, const CalibrationState& full,
                                 const std::vector<CalibrationLeaf>& fresh, const std::vector<int>& fold, int folds,
                                 double smoothness, const std::function<void()>& onFold);

}  // namespace foliara
