#include "inversion/calibration_alternation.h"

#include <limits>

#include "inversion/calibration_leaf_step.h"
#include "inversion/calibration_spectra_step.h"
#include "inversion/curvature_penalty.h"
#include "model/thread_team.h"

namespace foliara {
namespace {

// The alternation stops when a round lowers the cost by less than this share.
constexpr double kRoundTolerance = 1e-5;

double dataCost(const BatchEngine& engine, const std::vector<CalibrationLeaf>& leaves, const SampleCoefficients& K,
                WaitingTeam& team) {
    std::vector<double> costs(leaves.size());
    team.forEach(leaves.size(), 4, [&](std::size_t index) {
        CalibrationLeafModel model;
        computeLeafModel(engine, leaves[index], K, false, model);
        costs[index] = model.finite ? squaredMisfit(leaves[index], model.values) : std::numeric_limits<double>::infinity();
    });
    double sum = 0;
    for (double c : costs) sum += c;  // in leaf order, whatever the threads
    return sum;
}

}  // namespace

CalibrationState solveCalibration(const CalibrationProblem& problem, CalibrationState s, bool warm,
                                  double smoothness, int rounds) {
    for (CalibrationLeaf& leaf : s.leaves) leaf.parameters.cellDiameter = s.diameter;
    auto factors = curvatureFactors(problem.start, smoothness, s.leaves.size());
    // One team for the whole alternation: its steps are many and short, and
    // the team sleeps through the serial solves between them.
    runBesideWaitingTeam(startableTeam(problem.settings.threads, s.leaves.size()), [&](WaitingTeam& team) {
        if (!warm) fitLeaves(problem.engine, s.leaves, s.K, true, team);
        double cost = dataCost(problem.engine, s.leaves, s.K, team) + penaltyOf(s.K, factors);
        s.converged = false;
        for (s.rounds = 0; s.rounds < rounds;) {
            fitSpectra(problem, s.leaves, s.K, s.diameter, factors, team);
            fitLeaves(problem.engine, s.leaves, s.K, false, team);
            ++s.rounds;
            double next = dataCost(problem.engine, s.leaves, s.K, team) + penaltyOf(s.K, factors);
            bool small = !(cost - next > kRoundTolerance * cost);
            cost = next;
            if (small) {
                s.converged = true;
                break;
            }
        }
        s.cost = cost / 2;
    });
    return s;
}

}  // namespace foliara
