#pragma once
// A Gaussian prior on a leaf's structure: the terms that trade with the
// contents in a fit (the air space, the thickness, the albino and baseline
// absorptions), learned from leaves whose contents were measured. The air
// space enters by its logarithm: across leaves it spans a decade, and a
// Gaussian in it would give the lower bound weight a leaf never has.

#include <array>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "model/leaf_parameters.h"

namespace foliara {

struct StructureTerm {
    std::string_view name;
    double LeafParameters::*member;
    bool logarithmic;  // the term is the logarithm of the parameter
};

inline constexpr auto kStructureTerms = std::to_array<StructureTerm>({
    {"log_airSpaceDeterminant", &LeafParameters::airSpaceDeterminant, true},
    {"leafThickness", &LeafParameters::leafThickness, false},
    {"albinoAbsorption", &LeafParameters::albinoAbsorption, false},
    {"baselineAbsorption", &LeafParameters::baselineAbsorption, false},
});

inline constexpr std::size_t kStructureTermCount = kStructureTerms.size();

// The term's value for a parameter's value.
inline double structureTermValue(const StructureTerm& term, double value) {
    return term.logarithmic ? std::log(value) : value;
}

// Its derivative with respect to the parameter.
inline double structureTermSlope(const StructureTerm& term, double value) {
    return term.logarithmic ? 1 / value : 1.0;
}

struct StructurePrior {
    bool present = false;  // false: no prior
    std::array<double, kStructureTermCount> mean{};
    // Row-major, kStructureTerms order; positive definite.
    std::array<double, kStructureTermCount * kStructureTermCount> covariance{};
    // The prior's rows are (x - mean) whitened by the covariance's Cholesky
    // factor, times this: 1 is the prior as learned, 0 none.
    double weight = 1;

    bool operator==(const StructurePrior&) const = default;
};

}  // namespace foliara
