#pragma once
// One run of the solver on a box of unit coordinates, some of them held,
// for every fit (a leaf's, a canopy's): the bounds set on the problem, the
// held coordinates constant, and, when watched, a stop once a coordinate
// that is not held settles on a bound, or once the point reaches a solution
// found before.

#include <ceres/ceres.h>

#include <cstddef>
#include <vector>

namespace foliara {

// A coordinate this close to a bound (unit coordinates) is on it.
inline constexpr double kOnBound = 1e-10;
// A coordinate that stays on a bound for this many steps settles there.
inline constexpr int kSettlingIterations = 3;
// Two points closer than this (root mean square over the unit coordinates)
// lie in one basin.
inline constexpr double kSameBasin = 0.02;

struct UnitBox {
    const std::vector<double>& lower;
    const std::vector<double>& upper;  // may be +infinity
};

inline bool onBound(const UnitBox& box, const std::vector<double>& u, std::size_t j) {
    return u[j] - box.lower[j] <= kOnBound || box.upper[j] - u[j] <= kOnBound;
}

struct SolverRun {
    ceres::TerminationType termination = ceres::FAILURE;
    double cost = std::numeric_limits<double>::infinity();  // infinity: no usable result
    int iterations = 0;
    bool joined = false;  // reached the known solution's neighbourhood
};

// Solves from u (updated in place) with `options`, the held coordinates
// constant. With `watch` it stops once a coordinate that is not held has
// stayed on a bound for kSettlingIterations steps (the solver's projection
// of its steps onto the bounds ignores how that coordinate couples to the
// others, and creeps along the bound with ever shorter steps; held, the
// others converge), and once the point comes within kSameBasin of `known`,
// where given (the rest of the way would only find it again).
SolverRun solveWithin(ceres::CostFunction& residuals, const UnitBox& box, std::vector<double>& u,
                      const std::vector<bool>& held, ceres::Solver::Options options, bool watch,
                      const std::vector<double>* known = nullptr);

}  // namespace foliara
