#include "model/canopy/leaf_angle_classes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <numeric>
#include <string>

namespace foliara {
namespace {

constexpr double kDegree = std::numbers::pi / 180;

// Campbell's (1990) density, normalised here by brute force rather than by
// its closed-form Lambda, integrated over a class by the composite Simpson rule.
double ellipsoidalDensity(double chi, double theta) {
    double c = std::cos(theta), s = std::sin(theta);
    return 2 * chi * chi * chi * s / std::pow(c * c + chi * chi * s * s, 2);
}

double simpson(double chi, double from, double to, int intervals) {
    double h = (to - from) / intervals, sum = 0;
    for (int i = 0; i <= intervals; ++i) {
        double weight = (i == 0 || i == intervals) ? 1 : (i % 2 ? 4 : 2);
        sum += weight * ellipsoidalDensity(chi, from + i * h);
    }
    return sum * h / 3;
}

struct AxisRatioCase {
    const char* name;
    double chi;
};
void PrintTo(const AxisRatioCase& c, std::ostream* os) { *os << c.name; }

class EllipsoidalShares : public testing::TestWithParam<AxisRatioCase> {};

TEST_P(EllipsoidalShares, AreTheDensityIntegratedOverEachClass) {
    double chi = GetParam().chi;
    double total = simpson(chi, 0, std::numbers::pi / 2, 200000);
    for (int k = 0; k < kLeafAngleClassCount; ++k) {
        double lo = kLeafAngleBounds[k], hi = kLeafAngleBounds[k + 1];
        double share = ellipsoidalCumulative(chi, hi) - ellipsoidalCumulative(chi, lo);
        EXPECT_NEAR(share, simpson(chi, lo * kDegree, hi * kDegree, 20000) / total, 1e-11)
            << "class " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    AxisRatios, EllipsoidalShares,
    testing::Values(AxisRatioCase{"Erectophile", 0.25}, AxisRatioCase{"JustBelowTheSphere", 1 - 1e-5},
                    AxisRatioCase{"Sphere", 1}, AxisRatioCase{"JustAboveTheSphere", 1 + 1e-5},
                    AxisRatioCase{"Planophile", 3}, AxisRatioCase{"NearlyFlat", 20}),
    [](const testing::TestParamInfo<AxisRatioCase>& param) { return std::string(param.param.name); });

TEST(EllipsoidalLeafAngles, TheSphereIsOneLessTheCosine) {
    for (double theta : {0.0, 10.0, 45.0, 80.0, 89.0, 90.0})
        EXPECT_NEAR(ellipsoidalCumulative(1, theta), 1 - std::cos(theta * kDegree), 1e-15) << theta;
}

TEST(EllipsoidalLeafAngles, HaveTheMeanAngleTheyAreMadeFrom) {
    // Campbell's relation is a fit: the classes' mean comes back within a degree.
    for (double mean : {20.0, 40.0, 57.0, 70.0}) {
        LeafAngleFrequencies shares = ellipsoidalFrequencies(mean);
        double back = std::inner_product(shares.begin(), shares.end(), kLeafAngleCentres.begin(), 0.0);
        EXPECT_NEAR(back, mean, 1.5) << mean;
    }
}

TEST(TwoParameterLeafAngles, NoTermsIsUniformInAngle) {
    LeafAngleFrequencies shares = twoParameterFrequencies(0, 0);
    for (int k = 0; k < kLeafAngleClassCount; ++k)
        EXPECT_NEAR(shares[k], (kLeafAngleBounds[k + 1] - kLeafAngleBounds[k]) / 90, 1e-15) << k;
}

struct TermsCase {
    const char* name;
    double a, b;
};
void PrintTo(const TermsCase& c, std::ostream* os) { *os << c.name; }

class TwoParameterCumulative : public testing::TestWithParam<TermsCase> {};

// The distribution in its parametric form: at x in [0, pi], theta = (x - y) / 2
// and F = (x + y) / pi with y = a sin x + (b/2) sin 2x. The cumulative at that
// theta, found by solving for x, must be F. Where the density is nearly
// infinite (erectophile leaves at 90 degrees) F is that steep in theta, and
// the rounding of theta alone moves it by some 1e-13.
TEST_P(TwoParameterCumulative, SolvesTheParametricForm) {
    auto [name, a, b] = GetParam();
    for (int i = 0; i <= 64; ++i) {
        double x = std::numbers::pi * i / 64;
        double y = a * std::sin(x) + 0.5 * b * std::sin(2 * x);
        double theta = (x - y) / 2 / kDegree;
        EXPECT_NEAR(twoParameterCumulative(a, b, theta), (x + y) / std::numbers::pi, 1e-12) << "x = " << x;
    }
}

TEST_P(TwoParameterCumulative, GivesSharesThatAddUpToOne) {
    auto [name, a, b] = GetParam();
    LeafAngleFrequencies shares = twoParameterFrequencies(a, b);
    for (double share : shares) EXPECT_GE(share, 0);
    EXPECT_NEAR(std::accumulate(shares.begin(), shares.end(), 0.0), 1, 1e-14);
}

INSTANTIATE_TEST_SUITE_P(
    Families, TwoParameterCumulative,
    testing::Values(TermsCase{"Planophile", 1, 0}, TermsCase{"Erectophile", -1, 0}, TermsCase{"Plagiophile", 0, -1},
                    TermsCase{"Extremophile", 0, 1}, TermsCase{"Spherical", -0.35, -0.15},
                    TermsCase{"OnTheEdge", 0.5, -0.5}),
    [](const testing::TestParamInfo<TermsCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace foliara
