#include "model/canopy/leaf_angle_classes.h"

#include <cmath>
#include <numbers>

namespace foliara {

namespace {

constexpr double kDegree = std::numbers::pi / 180;

// atan(sqrt(z)) / sqrt(z) for z >= 0 and atanh(sqrt(-z)) / sqrt(-z) for z < 0:
// one function through z = 0, where both tend to 1 - z/3 + z^2/5 - ...
double arcTangentOverArgument(double z) {
    if (std::abs(z) < 1e-4) return 1 - z / 3 + z * z / 5 - z * z * z / 7;
    if (z > 0) return std::atan(std::sqrt(z)) / std::sqrt(z);
    return std::atanh(std::sqrt(-z)) / std::sqrt(-z);
}

// G(u) = chi u / (chi^2 + c u^2) + (u / chi) atan-form, c = 1 - chi^2: an
// antiderivative of the ellipsoidal density in u = cos(theta) (Campbell 1990,
// g(theta) = 2 chi^3 sin(theta) / (Lambda (cos^2 + chi^2 sin^2)^2)), so that
// each class's share is an exact difference and no class is sampled at a
// point. Written through z = c u^2 / chi^2 it holds on both sides of the
// sphere (chi < 1 and chi > 1) and at it, with no division by 1 - chi^2.
double ellipsoidalAntiderivative(double chi, double u) {
    double c = 1 - chi * chi;
    return chi * u / (chi * chi + c * u * u) + (u / chi) * arcTangentOverArgument(c * u * u / (chi * chi));
}

// F at u = cos(theta). Lambda = G(1) - G(0) = G(1) normalises the density
// exactly (the approximation of Lambda in Campbell 1990 would leave the
// shares short of 1).
double ellipsoidalCumulativeAtCosine(double chi, double u) {
    double total = ellipsoidalAntiderivative(chi, 1);
    return (total - ellipsoidalAntiderivative(chi, u)) / total;
}

}  // namespace

double ellipsoidalAxisRatio(double averageLeafAngle) {
    double t = averageLeafAngle;
    return std::exp(-1.6184e-5 * t * t * t + 2.1145e-3 * t * t - 1.2390e-1 * t + 3.2491);
}

double ellipsoidalCumulative(double chi, double theta) {
    return ellipsoidalCumulativeAtCosine(chi, std::cos(theta * kDegree));
}

double twoParameterCumulative(double a, double b, double theta) {
    // Verhoef (1998): F = (2/pi) (theta + y), y = a sin(x) + (b/2) sin(2x), where
    // x solves x = 2 theta + y. x - y(x) rises monotonically (its slope
    // 1 - a cos x - b cos 2x >= 1 - |a| - |b| >= 0), so Newton's steps are kept
    // inside a shrinking bracket of [0, pi] and fall back to halving it where
    // the slope vanishes (a = 1 at theta = 0).
    double target = 2 * theta * kDegree;
    auto y = [&](double x) { return a * std::sin(x) + 0.5 * b * std::sin(2 * x); };
    double low = 0, high = std::numbers::pi, x = target;
    for (int step = 0; step < 100 && high - low > 1e-15; ++step) {
        double g = x - y(x) - target;
        if (g == 0) break;
        (g < 0 ? low : high) = x;
        double slope = 1 - a * std::cos(x) - b * std::cos(2 * x);
        double next = slope > 0 ? x - g / slope : low - 1;
        x = (next > low && next < high) ? next : 0.5 * (low + high);
    }
    return (target + 2 * y(x)) / std::numbers::pi;
}

namespace {

// Cumulative takes the class bound's index.
template <class Cumulative>
LeafAngleFrequencies classShares(Cumulative cumulative) {
    LeafAngleFrequencies shares{};
    double below = cumulative(0);
    for (int k = 0; k < kLeafAngleClassCount; ++k) {
        double above = cumulative(k + 1);
        shares[k] = above - below;
        below = above;
    }
    return shares;
}

}  // namespace

LeafAngleFrequencies ellipsoidalFrequencies(double averageLeafAngle) {
    // The bounds' cosines once: the shares of every canopy need them.
    static const auto cosines = [] {
        std::array<double, kLeafAngleClassCount + 1> u{};
        for (int k = 0; k <= kLeafAngleClassCount; ++k) u[k] = std::cos(kLeafAngleBounds[k] * kDegree);
        return u;
    }();
    double chi = ellipsoidalAxisRatio(averageLeafAngle);
    return classShares([chi](int k) { return ellipsoidalCumulativeAtCosine(chi, cosines[k]); });
}

LeafAngleFrequencies twoParameterFrequencies(double a, double b) {
    return classShares([a, b](int k) { return twoParameterCumulative(a, b, kLeafAngleBounds[k]); });
}

}  // namespace foliara
