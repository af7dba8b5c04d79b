#pragma once
// The structure prior a coefficient set carries, learned from leaves whose
// contents were measured: each leaf is fitted with the set, its measured
// contents held and its structure free within the physical domain, and the
// mean and covariance of its structure terms across the leaves are the
// prior's. Held at their measured values, the contents cannot trade with the
// structure, so the spread is the leaves' own, not the fit's confusion.

#include <cstddef>
#include <span>

#include "inversion/fit_settings.h"
#include "model/absorption_coefficients.h"
#include "model/measured_leaf.h"
#include "model/structure_prior.h"

namespace foliara {

struct LearnedStructurePrior {
    StructurePrior prior;  // present == false: the leaves gave none (see `leaves`)
    std::size_t leaves = 0;  // the leaves whose fits it was learned from
};

// `fit`: what every leaf's fit starts from (the set's cell diameter and
// model error, R and T, windows); the measured contents are fixed on top of
// it, the bounds are the physical domain and there is no prior. A leaf the
// fit refuses or cannot fit is left out. No prior where fewer leaves than
// two more than the terms remain or their covariance is not positive
// definite (a term held on every leaf). The same bits on any number of
// threads (0: all processors).
LearnedStructurePrior learnStructurePrior(std::span<const MeasuredLeaf> leaves, const CoefficientSpectra& spectra,
                                          const FitSettings& fit, double weight, int threads);

}  // namespace foliara
