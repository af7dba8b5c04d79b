#pragma once
// The structure prior's rows of a fit's residuals: w L^-1 (x - mean), with
// L the Cholesky factor of the prior's covariance and x the structure terms
// of the leaf at the solver's point (the fixed ones at their values), and
// their derivatives with respect to the unit coordinates, exact.

#include <cstddef>
#include <vector>

#include "inversion/free_parameters.h"
#include "model/structure_prior.h"

namespace foliara {

class StructurePriorRows {
public:
    // `scale` multiplies the prior's weight (see LeafResiduals). Throws
    // std::invalid_argument where the covariance is not positive definite.
    StructurePriorRows(const StructurePrior& prior, const FreeParameters& free, double scale = 1);

    // kStructureTermCount where the prior is present, else 0.
    std::size_t size() const { return present_ ? kStructureTermCount : 0; }

    // The rows at u into residuals[0, size()), and, where jacobian is not
    // null, their derivatives into its rows (row-major, size() x free).
    void evaluate(const double* u, double* residuals, double* jacobian) const;

private:
    bool present_ = false;
    std::vector<double> whitening_;   // w L^-1, row-major
    std::vector<double> mean_;
    std::vector<std::size_t> column_;  // each term's free coordinate, or free.size() where fixed
    const FreeParameters& free_;
};

}  // namespace foliara
