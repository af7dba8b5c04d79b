/*
 * Sets up one Ceres problem over u, runs it and reduces the summary to a SolverRun. FinishWatch is
 * called between iterations and sees the point only through its reference to u, so it depends on
 * the solver writing each iterate back there, which solveWithin turns on together with the
 * callback.
 */
#include "inversion/bounded_solve.h"

#include <cmath>

namespace foliara {
namespace {

double rmsDistance(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (std::size_t j = 0; j < a.size(); ++j) sum += (a[j] - b[j]) * (a[j] - b[j]);
    return std::sqrt(sum / static_cast<double>(a.size()));
}

class FinishWatch final : public ceres::IterationCallback {
public:
    FinishWatch(const UnitBox& box, const std::vector<double>& u, const std::vector<bool>& held,
                const std::vector<double>* known)
        : box_(box), u_(u), held_(held), known_(known), count_(u.size(), 0) {}
    ceres::CallbackReturnType operator()(const ceres::IterationSummary& summary) override {
        // Only a step taken counts: rejected trials leave every parameter
        // where it was, a released one on its bound too.
        if (summary.iteration == 0 || !summary.step_is_successful) return ceres::SOLVER_CONTINUE;
        // Tested before the bounds, so a run that meets both conditions at once counts as joined.
        if (known_ && rmsDistance(*known_, u_) < kSameBasin) {
            joined_ = true;
            return ceres::SOLVER_TERMINATE_SUCCESSFULLY;
        }
        for (std::size_t j = 0; j < u_.size(); ++j) {
            // On, on, off, on a bound counts 1, 2, 0, 1. A held coordinate stays at 0, or one held
            // on its bound would end the run after three steps.
            count_[j] = !held_[j] && onBound(box_, u_, j) ? count_[j] + 1 : 0;
            if (count_[j] >= kSettlingIterations) return ceres::SOLVER_TERMINATE_SUCCESSFULLY;
        }
        return ceres::SOLVER_CONTINUE;
    }
    bool joined() const { return joined_; }

private:
    const UnitBox& box_;
    const std::vector<double>& u_;
    const std::vector<bool>& held_;
    const std::vector<double>* known_;
    std::vector<int> count_;
    bool joined_ = false;
};

}  // namespace

SolverRun solveWithin(ceres::CostFunction& residuals, const UnitBox& box, std::vector<double>& u,
                      const std::vector<bool>& held, ceres::Solver::Options options, bool watch,
                      const std::vector<double>* known) {
    ceres::Problem::Options problemOptions;
    // The caller keeps the residuals; by default the problem would delete them in its destructor.
    problemOptions.cost_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
    ceres::Problem problem(problemOptions);
    problem.AddResidualBlock(&residuals, nullptr, u.data());
    std::vector<int> constant;
    for (std::size_t j = 0; j < u.size(); ++j) {
        if (held[j]) constant.push_back(static_cast<int>(j));
        problem.SetParameterLowerBound(u.data(), static_cast<int>(j), box.lower[j]);
        if (std::isfinite(box.upper[j])) problem.SetParameterUpperBound(u.data(), static_cast<int>(j), box.upper[j]);
    }
    // With everything held the block itself is made constant. Otherwise a manifold drops the held
    // coordinates from the step, and the problem deletes it.
    if (constant.size() == u.size())
        problem.SetParameterBlockConstant(u.data());
    else if (!constant.empty())
        problem.SetManifold(u.data(), new ceres::SubsetManifold(static_cast<int>(u.size()), constant));
    FinishWatch watcher(box, u, held, known);
    if (watch) {
        // Without this u would keep its starting values until the solve ends, and the watcher
        // would test the same point each time.
        options.update_state_every_iteration = true;
        options.callbacks.push_back(&watcher);
    }
    ceres::Solver::Summary summary;
    ceres::Solve(options, &problem, &summary);
    SolverRun run;
    run.termination = summary.termination_type;
    run.iterations = static_cast<int>(summary.iterations.size());
    // A start where the model is not finite gives no usable result.
    if (summary.IsSolutionUsable()) run.cost = summary.final_cost;
    run.joined = watcher.joined();
    return run;
}

}  // namespace foliara
