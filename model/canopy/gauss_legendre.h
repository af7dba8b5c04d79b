#pragma once
// Adaptive Gauss-Legendre quadrature of a smooth function on an interval:
// each piece is halved until the 8-point rule on it and on its two halves
// agree to the tolerance, and the halves' sum is kept.

#include <array>

namespace foliara {

struct GaussLegendreRule {
    std::array<double, 8> nodes;    // on [-1, 1]
    std::array<double, 8> weights;
};

// The 8-point rule, its nodes found once by Newton's method on the Legendre
// polynomial, so that no digit of them is copied by hand.
const GaussLegendreRule& gaussLegendre8();

template <class Function>
double gaussLegendreOn(Function f, double a, double b) {
    const GaussLegendreRule& rule = gaussLegendre8();
    double centre = 0.5 * (a + b), half = 0.5 * (b - a), sum = 0;
    for (int i = 0; i < 8; ++i) sum += rule.weights[i] * f(centre + half * rule.nodes[i]);
    return half * sum;
}

template <class Function>
double adaptiveIntegral(Function f, double a, double b, double whole, double tolerance, int depth) {
    double middle = 0.5 * (a + b);
    double left = gaussLegendreOn(f, a, middle), right = gaussLegendreOn(f, middle, b);
    double halves = left + right;
    double difference = halves - whole;
    if (depth == 0 || (difference < 0 ? -difference : difference) <= tolerance) return halves;
    return adaptiveIntegral(f, a, middle, left, 0.5 * tolerance, depth - 1) +
           adaptiveIntegral(f, middle, b, right, 0.5 * tolerance, depth - 1);
}

// The integral of f over [a, b], to an absolute tolerance.
template <class Function>
double adaptiveIntegral(Function f, double a, double b, double tolerance) {
    return adaptiveIntegral(f, a, b, gaussLegendreOn(f, a, b), tolerance, 40);
}

}  // namespace foliara
