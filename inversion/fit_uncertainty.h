#pragma once
// The uncertainty of the free parameters at a solution: the covariance
// sigma^2 (J^T J)^-1, with sigma^2 = SSR / (n - p), or 1 when the residuals
// are already weighted by the measured standard deviations; standard errors
// and correlations from it. Parameters on a bound are held there (their
// rows are NaN); parameters the samples cannot determine (J^T J singular
// along a direction that involves them) are not identifiable (NaN as well),
// and the covariance of the others is the one with those held fixed.

#include <cstddef>
#include <vector>

#include "inversion/free_parameters.h"
#include "inversion/spectrum_fit.h"

namespace foliara {

struct SolutionJacobian {
    std::vector<double> jacobian;  // n x p, row-major, in unit coordinates
    std::vector<double> residuals;
    // The last rows of both: a structure prior's, which join the information
    // (the covariance is the posterior's) but not the noise's estimate.
    std::size_t priorRows = 0;
    bool weighted = false;
    double varianceInflation = 1;  // FitSamples::varianceInflation
    // The surface reflectance where it was estimated beside the coordinates
    // (LeafResiduals): the sum of the R rows' squared weights (0: not
    // estimated) and its derivatives with respect to the coordinates.
    double surfaceInformation = 0;
    std::vector<double> surfaceGradient;
};

// The uncertainty in the solver's coordinates, whatever they stand for:
// which are on a bound (within a hair of lower or upper) or not determined,
// the coordinates to hold so that the samples determine the others (in the
// order found), the covariance (p x p, row-major, NaN in the rows and
// columns of those on a bound or not determined) and the surface
// reflectance's standard error where it was estimated. With boundsHeld the
// coordinates on a bound are held there, as known; without, they count in
// the others' covariance as if free (their own rows stay in it too).
struct CoordinateUncertainty {
    std::vector<bool> atBound, identifiable;
    std::vector<std::size_t> toHold;
    std::vector<double> covariance;
    double surfaceStandardError = 0;
};
CoordinateUncertainty coordinateUncertainty(const SolutionJacobian& solution, const std::vector<double>& lower,
                                            const std::vector<double>& upper, const std::vector<double>& u,
                                            bool boundsHeld);

// Fills estimates (standardError, atBound, identifiable), freeIndices,
// covariance and correlation of result, in the parameters' own units, and
// the surface reflectance's standard error where it was estimated.
void addUncertainty(const SolutionJacobian& solution, const FreeParameters& free,
                    const std::vector<double>& u, FitResult& result);

}  // namespace foliara
