/*
 * Computes the 8-point rule's nodes and weights on first use and keeps them for later calls.
 */
#include "model/canopy/gauss_legendre.h"

#include <cmath>
#include <numbers>

namespace foliara {

namespace {

GaussLegendreRule newtonRule() {
    constexpr int n = 8;
    GaussLegendreRule rule{};
    for (int i = 0; i < n; ++i) {
        // Starts close to the i-th root, counted down from 1: i = 0 gives about 0.9618 for a root
        // near 0.9603.
        double x = std::cos(std::numbers::pi * (i + 0.75) / (n + 0.5));
        double derivative = 0;
        for (int step = 0; step < 100; ++step) {
            // P_n(x) and P_n'(x) by the three-term recurrence.
            double p0 = 1, p1 = x;
            for (int k = 2; k <= n; ++k) {
                double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
                p0 = p1, p1 = p2;
            }
            derivative = n * (x * p1 - p0) / (x * x - 1);
            double dx = p1 / derivative;
            x -= dx;
            // The cap of 100 steps ends the loop even if rounding keeps dx above this bound.
            if (std::abs(dx) < 1e-16) break;
        }
        rule.nodes[i] = x;
        rule.weights[i] = 2 / ((1 - x * x) * derivative * derivative);
    }
    return rule;
}

}  // namespace

const GaussLegendreRule& gaussLegendre8() {
    // Initialised once, even under concurrent first calls.
    static const GaussLegendreRule rule = newtonRule();
    return rule;
}

}  // namespace foliara
