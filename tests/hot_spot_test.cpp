#include "model/canopy/hot_spot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace foliara {
namespace {

// The integral of Pso by brute force: the composite Simpson rule in long
// double on 2^21 intervals, Pso written out as the formula of Kuusk (1991).
double bruteForceGapIntegral(const HotSpotCase& c) {
    long double a = (c.ks + c.ko) * c.leafAreaIndex, b = std::sqrt(c.ks * c.ko) * c.leafAreaIndex;
    long double alf = 2 * c.dso / (c.hotSpot * (c.ks + c.ko));
    auto pso = [&](long double x) { return std::exp(-a * x + b * (1 - std::exp(-alf * x)) / alf); };
    constexpr int n = 1 << 21;
    long double h = 1.0L / n, sum = pso(0) + pso(1);
    for (int i = 1; i < n; ++i) sum += (i % 2 ? 4 : 2) * pso(i * h);
    return static_cast<double>(sum * h / 3);
}

struct GapCase {
    const char* name;
    HotSpotCase hotSpot;
};
void PrintTo(const GapCase& c, std::ostream* os) { *os << c.name; }

class GapIntegral : public testing::TestWithParam<GapCase> {};

TEST_P(GapIntegral, MatchesBruteForceQuadrature) {
    const HotSpotCase& c = GetParam().hotSpot;
    double accurate = hotSpotTerms(c, HotSpotIntegration::accurate).gapIntegral;
    EXPECT_NEAR(accurate, bruteForceGapIntegral(c), 1e-12 * accurate);
}

TEST_P(GapIntegral, TheTwentyStepRuleIsOffByLessThanItsKnownError) {
    const HotSpotCase& c = GetParam().hotSpot;
    double accurate = hotSpotTerms(c, HotSpotIntegration::accurate).gapIntegral;
    double twenty = hotSpotTerms(c, HotSpotIntegration::twentySteps).gapIntegral;
    EXPECT_LT(std::abs(twenty - accurate), 2.5e-3);
}

TEST_P(GapIntegral, BothRulesShareTheGapAtTheBottom) {
    const HotSpotCase& c = GetParam().hotSpot;
    EXPECT_EQ(hotSpotTerms(c, HotSpotIntegration::accurate).sunAndViewGap,
              hotSpotTerms(c, HotSpotIntegration::twentySteps).sunAndViewGap);
}

INSTANTIATE_TEST_SUITE_P(
    Canopies, GapIntegral,
    testing::Values(GapCase{"Typical", {0.58, 0.5, 3, 0.05, 0.3}}, GapCase{"NearTheHotSpot", {0.58, 0.56, 3, 0.05, 0.01}},
                    GapCase{"NarrowHotSpot", {0.58, 0.5, 3, 0.001, 0.5}},
                    GapCase{"DenseUnderALowSun", {5, 0.5, 8, 0.1, 3}}, GapCase{"Sparse", {0.6, 0.5, 0.1, 0.05, 0.2}},
                    GapCase{"WideHotSpot", {0.7, 0.5, 4, 1, 0.05}}),
    [](const testing::TestParamInfo<GapCase>& param) { return std::string(param.param.name); });

TEST(HotSpot, NoneMeansIndependentGaps) {
    HotSpotCase c{0.58, 0.5, 3, 0, 0.3};
    HotSpotTerms terms = hotSpotTerms(c, HotSpotIntegration::accurate);
    EXPECT_DOUBLE_EQ(terms.sunAndViewGap, std::exp(-0.58 * 3) * std::exp(-0.5 * 3));
    EXPECT_DOUBLE_EQ(terms.gapIntegral, (1 - std::exp(-1.08 * 3)) / (1.08 * 3));
    // A hot spot that tends to none tends to the same terms, with no cap on its kernel.
    c.hotSpot = 1e-12;
    HotSpotTerms narrow = hotSpotTerms(c, HotSpotIntegration::accurate);
    EXPECT_NEAR(narrow.gapIntegral, terms.gapIntegral, 1e-10);
    EXPECT_NEAR(narrow.sunAndViewGap, terms.sunAndViewGap, 1e-10);
}

TEST(HotSpot, InTheExactHotSpotDirectionTheSunAndViewShareOneGap) {
    // dso = 0 with ks = ko: Pso(x) = exp(-ks L x).
    for (HotSpotIntegration rule : {HotSpotIntegration::accurate, HotSpotIntegration::twentySteps}) {
        HotSpotTerms terms = hotSpotTerms({0.6, 0.6, 3, 0.05, 0}, rule);
        EXPECT_DOUBLE_EQ(terms.sunAndViewGap, std::exp(-0.6 * 3));
        EXPECT_DOUBLE_EQ(terms.gapIntegral, (1 - std::exp(-0.6 * 3)) / (0.6 * 3));
        // A hair away from it, no jump: the terms move linearly with dso
        // there, by some 5 dso.
        HotSpotTerms near = hotSpotTerms({0.6, 0.6, 3, 0.05, 1e-12}, rule);
        EXPECT_NEAR(near.gapIntegral, terms.gapIntegral, 1e-11);
        EXPECT_NEAR(near.sunAndViewGap, terms.sunAndViewGap, 1e-11);
    }
}

TEST(HotSpot, NoLeavesLeaveEveryGapOpen) {
    HotSpotTerms terms = hotSpotTerms({0.6, 0.5, 0, 0.05, 0.3}, HotSpotIntegration::accurate);
    EXPECT_EQ(terms.sunAndViewGap, 1);
    EXPECT_EQ(terms.gapIntegral, 1);
}

TEST(HotSpot, TheTwentyStepRuleIsVisiblyOffWhereTheHotSpotIsNarrow) {
    // The rule the option is there to compare with: its error is no rounding.
    HotSpotCase c{0.58, 0.5, 3, 0.05, 0.3};
    double accurate = hotSpotTerms(c, HotSpotIntegration::accurate).gapIntegral;
    double twenty = hotSpotTerms(c, HotSpotIntegration::twentySteps).gapIntegral;
    EXPECT_GT(std::abs(twenty - accurate), 1e-5);
}

}  // namespace
}  // namespace foliara
