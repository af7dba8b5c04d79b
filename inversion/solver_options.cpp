/*
 * Fills a fresh Ceres options object on each call; fields not set here keep the library's
 * defaults, and a caller may still adjust its own copy before solving.
 */
#include "inversion/solver_options.h"

namespace foliara {

ceres::Solver::Options levenbergMarquardtOptions(ceres::LinearSolverType linearSolver, int iterations,
                                                 const StopTolerances& stop) {
    ceres::Solver::Options options;
    options.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
    options.linear_solver_type = linearSolver;
    options.max_num_iterations = iterations;
    options.num_threads = 1;
    // The library never prints; the front ends say what a solve did.
    options.logging_type = ceres::SILENT;
    options.minimizer_progress_to_stdout = false;
    // Relative to the cost: with 1e-8 and a cost of 2, a change below 2e-8 ends the solve.
    options.function_tolerance = stop.function;
    options.parameter_tolerance = stop.parameter;
    options.gradient_tolerance = stop.gradient;
    return options;
}

}  // namespace foliara
