#pragma once
// Points spread evenly over the unit cube: the Halton sequence, whose
// coordinate d is the radical inverse of the point's index in the d-th prime.
// Unlike random points it leaves no large hole for a small count, so the
// table of start leaves covers every corner of the parameter space.

#include <array>
#include <cassert>
#include <cstddef>

namespace foliara {

inline constexpr std::array<unsigned, 9> kHaltonPrimes = {2, 3, 5, 7, 11, 13, 17, 19, 23};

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

// Coordinate `dimension` of point `index`; index 0 would be the corner at
// the origin for every dimension, so the sequence starts at 1.
inline double haltonCoordinate(std::size_t index, std::size_t dimension) {
    assert(dimension < kHaltonPrimes.size());
    return radicalInverse(index + 1, kHaltonPrimes[dimension]);
}

}  // namespace foliara
