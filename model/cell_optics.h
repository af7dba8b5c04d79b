#pragma once
// The steps from a cell's absorption to one unit layer of leaf.
//
// Notation: a absorption term of one cell, t transmission of one cell, M share
// of the light inside a cell that leaves it after internal reflections, x the
// air-space determinant, X the air-space factor, re/ri external/internal
// interface reflectance, K0..K2 the quadratic whose smaller root the
// iterations approach, Rinf the infinite reflectance, rho/tau reflectance and
// transmittance of a unit layer.
//
// Each step is a pure inline function on doubles so that the single-sample
// path and the batch engine run the very same arithmetic. Sums are formed in
// the order written; nothing is validated and non-finite values pass through.

#include <array>
#include <cmath>
#include <cstddef>

#include "model/absorption_coefficients.h"
#include "model/leaf_parameters.h"

namespace foliara {

// The iterations for Rinf are the model's definition: the 49th iterate from
// 0.5, not the root, whose difference shows in the sixth decimal for small a.
inline constexpr int kInfiniteReflectanceIterations = 49;
inline constexpr double kInfiniteReflectanceStart = 0.5;

// The weights of a leaf's absorbers, in the order of kAbsorbers.
using AbsorberWeights = std::array<double, kAbsorbers.size()>;

inline AbsorberWeights absorberWeights(const LeafParameters& p) {
    AbsorberWeights weight;
    for (std::size_t j = 0; j < kAbsorbers.size(); ++j) weight[j] = p.*kAbsorbers[j].weight;
    return weight;
}

// The absorption per unit of cell diameter: the absorbers' weighted
// coefficients in the order of kAbsorbers, then the baseline.
// coefficient(j) is the coefficient of kAbsorbers[j] at the sample.
template <class Coefficient>
inline double absorptionPerDiameter(const AbsorberWeights& weight, double baseline,
                                    Coefficient coefficient) {
    double sum = weight[0] * coefficient(0);
    for (std::size_t j = 1; j < kAbsorbers.size(); ++j) sum = sum + weight[j] * coefficient(j);
    return sum + baseline;
}

template <class Coefficient>
inline double absorptionPerDiameter(const LeafParameters& p, Coefficient coefficient) {
    return absorptionPerDiameter(absorberWeights(p), p.baselineAbsorption, coefficient);
}

template <class Coefficient>
inline double cellAbsorption(const LeafParameters& p, Coefficient coefficient) {
    return p.cellDiameter * absorptionPerDiameter(p, coefficient);
}

// How cellAbsorption changes with the parameter `member`, the others held:
// zero for the two that act elsewhere (the air space and the thickness). Any
// other parameter changes a leaf through a alone, so its effect on every
// result is the result's derivative with respect to a times this slope.
template <class Coefficient>
inline double cellAbsorptionSlope(const LeafParameters& p, double LeafParameters::*member,
                                  Coefficient coefficient) {
    if (member == &LeafParameters::baselineAbsorption) return p.cellDiameter;
    for (std::size_t j = 0; j < kAbsorbers.size(); ++j)
        if (member == kAbsorbers[j].weight) return p.cellDiameter * coefficient(j);
    if (member != &LeafParameters::cellDiameter) return 0;
    return absorptionPerDiameter(p, coefficient);
}

// The parameters that act on a leaf other than through its cells' absorption.
constexpr bool actsBesidesAbsorption(double LeafParameters::*member) {
    return member == &LeafParameters::airSpaceDeterminant || member == &LeafParameters::leafThickness;
}

inline double cellAbsorption(const LeafParameters& p, const CoefficientSpectra& s, int i) {
    return cellAbsorption(p, [&](std::size_t j) { return (s.*kAbsorbers[j].spectrum)[i]; });
}

// e^-a, apart so that the batch engine can take all exponentials of a leaf
// in one pass and the arithmetic around them in vector passes.
inline double cellAttenuation(double a) { return std::exp(-a); }

// a = 0 exactly is 0 * infinity (limit 1); it cannot occur inside the ranges.
inline double cellTransmission(double a, double attenuation) {
    return (1 - (a + 1) * attenuation) * (2 / (a * a));
}

inline double cellTransmission(double a) { return cellTransmission(a, cellAttenuation(a)); }

inline double cellEmergence(double ri, double t) { return ((1 - ri) * t) / (1 - t * ri); }

inline double airSpaceFactor(double x, double M) { return x / (1 - (1 - 2 * x) * M); }

struct InfiniteReflectanceQuadratic {
    double K0, K1, K2;
};

inline InfiniteReflectanceQuadratic infiniteReflectanceQuadratic(double M, double X, double re) {
    double p = M * X;
    double MX2re = M * (X * X) * re;
    double K2 = (((M * re + p) - re) - M) - p * re;
    double K1 = (p * re + 1) - 2 * MX2re * re;
    double K0 = (2 * MX2re - p) - 2 * X * re;
    return {K0, K1, K2};
}

// One iteration R <- -(R R K2 + K0) / K1; each depends on the one before.
inline double infiniteReflectanceStep(double R, const InfiniteReflectanceQuadratic& q) {
    return -(R * R * q.K2 + q.K0) / q.K1;
}

inline double solveInfiniteReflectance(double M, double X, double re) {
    InfiniteReflectanceQuadratic q = infiniteReflectanceQuadratic(M, X, re);
    double R = kInfiniteReflectanceStart;
    for (int k = 0; k < kInfiniteReflectanceIterations; ++k) R = infiniteReflectanceStep(R, q);
    return R;
}

inline double layerReflectance(double M, double X, double re) {
    return (2 * X * re + M * X) - 2 * (X * X) * M * re;
}

// The transmittance that, with rho, gives an infinite stack the reflectance Rinf.
inline double layerTransmittance(double rho, double Rinf) {
    return std::sqrt(((1 - rho * Rinf) * (Rinf - rho)) / Rinf);
}

}  // namespace foliara
