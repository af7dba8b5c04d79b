#pragma once
// Points spread evenly over the unit cube: the Halton sequence, whose
// coordinate d is the radical inverse of the point's index in the d-th prime.
// Unlike random points it leaves no large hole for a small count, so the
// table of start leaves covers every corner of the parameter space.

#include <array>
#include <cstddef>

#include "model/leaf_parameters.h"

namespace foliara {

// The first n primes, 2, 3, 5, ...
template <std::size_t n>
constexpr std::array<unsigned, n> firstPrimes() {
    std::array<unsigned, n> primes{};
    std::size_t found = 0;
    for (unsigned candidate = 2; found < n; ++candidate) {
        bool prime = true;
        for (std::size_t k = 0; k < found && prime; ++k) prime = candidate % primes[k] != 0;
        if (prime) primes[found++] = candidate;
    }
    return primes;
}

// One prime per parameter, the most a fit can leave free.
inline constexpr auto kHaltonPrimes = firstPrimes<kParameterCount>();

// The digits of index in base b, mirrored about the point: 0.d1 d2 d3 ... in base b.
inline double radicalInverse(std::size_t index, unsigned base) {
    double inverse = 0;
    double digitValue = 1.0 / base;
    while (index > 0) {
        inverse += static_cast<double>(index % base) * digitValue;
        index /= base;
        digitValue /= base;
    }
    return inverse;
}

// Coordinate `dimension` (below kParameterCount) of point `index`; index 0
// would be the corner at the origin for every dimension, so the sequence
// starts at 1.
inline double haltonCoordinate(std::size_t index, std::size_t dimension) {
    return radicalInverse(index + 1, kHaltonPrimes[dimension]);
}

}  // namespace foliara
