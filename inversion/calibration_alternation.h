#pragma once
// The calibration at one smoothness: the leaves' step and the spectra's step
// in turn until the cost stops falling.

#include <vector>

#include "inversion/calibration_leaf.h"
#include "inversion/calibration_problem.h"

namespace foliara {

// Where an alternation stands: the spectra, the diameter and the leaves.
struct CalibrationState {
    SampleCoefficients K;
    double diameter = 0;
    std::vector<CalibrationLeaf> leaves;
    int rounds = 0;
    bool converged = false;
    double cost = 0;  // half the sum of squared residuals and penalty terms
};

// The alternation from `s` (the leaves are first fitted from their starts
// unless `warm`), until a round lowers the cost by less than a small share
// of it or `rounds` are done.
CalibrationState solveCalibration(const CalibrationProblem& problem, CalibrationState s, bool warm,
                                  double smoothness, int rounds);

}  // namespace foliara
