#pragma once
// The solver's options for every least-squares problem of the fit and of the
// calibration: Levenberg-Marquardt, silent, on one thread. One thread because
// each caller already runs its problems side by side (the fit's spectra, the
// calibration's leaves, or the leaves' models in an evaluation callback), and
// because on one thread the solver forms its sums in one order, so that the
// results are the same to the last bit on any number of threads.

#include <ceres/solver.h>

namespace foliara {

// When a solve stops (the solver's own definitions): the cost changed by less
// than `function` of it, the step is shorter than `parameter` of the point,
// or the largest component of the projected gradient is below `gradient`.
struct StopTolerances {
    double function;
    double parameter;
    double gradient;
};

// What differs from one problem to another is an argument. The linear solver
// follows the problem's shape, and the iterations and the tolerances are each
// problem's own: every one of them moves that problem's results in their
// last digits, and the calibrated tables shipped are the results as they are.
ceres::Solver::Options levenbergMarquardtOptions(ceres::LinearSolverType linearSolver, int iterations,
                                                 const StopTolerances& stop);

}  // namespace foliara
