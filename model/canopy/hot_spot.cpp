#include "model/canopy/hot_spot.h"

#include <cmath>

#include "model/canopy/gauss_legendre.h"
#include "model/canopy/relative_decay.h"

namespace foliara {

namespace {

// A = (ks + ko) L and B = sqrt(ks ko) L: Pso = exp(-A x + B x E(alf x)),
// E = relativeDecay, so that alf = 0 (the exact hot spot, dso = 0) is no special case.
struct GapExponent {
    double a, b, alf;
    double operator()(double x) const { return -a * x + b * x * relativeDecay(alf * x); }
};

double accurateGapIntegral(const GapExponent& exponent) {
    // Pso <= exp(-(A - B) x) and A - B >= A / 2 > 0: past the depth where
    // that bound falls below 1e-16 nothing is left to integrate.
    double end = std::fmin(1.0, 37 / (exponent.a - exponent.b));
    auto gap = [&](double x) { return std::exp(exponent(x)); };
    // Pso lies between exp(-A x) and 1, so its integral is at least that
    // of exp(-A x): the absolute tolerance is relative to it. The tolerance
    // bounds the 8-point rule's error on a piece; the two halves kept are
    // some 2^16 times closer, some 1e-14 relative.
    double floor = relativeDecay(exponent.a);
    return adaptiveIntegral(gap, 0.0, end, 1e-9 * floor);
}

double twentyStepGapIntegral(const GapExponent& exponent) {
    // The depths x_i = -ln(1 - i (1 - exp(-alf)) / 20) / alf split the kernel's
    // decay in 20 equal parts; between them ln Pso is taken as linear.
    double step = -std::expm1(-exponent.alf) / 20;
    double x1 = 0, y1 = 0, f1 = 1, sum = 0;
    for (int i = 1; i <= 20; ++i) {
        double x2 = i < 20 ? -std::log1p(-i * step) / exponent.alf : 1;
        double y2 = exponent(x2);
        double f2 = std::exp(y2);
        sum += y2 == y1 ? f1 * (x2 - x1) : (f2 - f1) * (x2 - x1) / (y2 - y1);
        x1 = x2, y1 = y2, f1 = f2;
    }
    return sum;
}

}  // namespace

HotSpotTerms hotSpotTerms(const HotSpotCase& c, HotSpotIntegration integration) {
    double a = (c.ks + c.ko) * c.leafAreaIndex;
    // No hot spot (q = 0): the two gaps are independent, Pso = exp(-A x),
    // exactly, with no kernel of infinite alf. The hot-spot term is never
    // capped otherwise: a large alf only makes the kernel's part small.
    if (c.hotSpot == 0) return {std::exp(-a), relativeDecay(a)};
    if (c.leafAreaIndex == 0) return {1, 1};
    double b = std::sqrt(c.ks * c.ko) * c.leafAreaIndex;
    GapExponent exponent{a, b, 2 * c.dso / (c.hotSpot * (c.ks + c.ko))};
    // A hot spot so narrow that alf overflows is none.
    if (std::isinf(exponent.alf)) return {std::exp(-a), relativeDecay(a)};
    double gapAtBottom = std::exp(exponent(1));
    // At the exact hot spot (alf = 0) ln Pso is linear: its integral is closed.
    if (exponent.alf == 0) return {gapAtBottom, relativeDecay(a - b)};
    double integral = integration == HotSpotIntegration::accurate ? accurateGapIntegral(exponent)
                                                                   : twentyStepGapIntegral(exponent);
    return {gapAtBottom, integral};
}

}  // namespace foliara
