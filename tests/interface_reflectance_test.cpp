#include "model/interface_reflectance.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/wavelength_grid.h"

namespace foliara {
namespace {

// Reference values of the two ends of the grid, to four decimals, as
// tests/reference/independent_model.py computes them from the formulas.
struct EndCase {
    const char* name;
    int sample;
    double n, thetaC;
    int internalTerms;
    double re, ri;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class GridEnds : public testing::TestWithParam<EndCase> {};

TEST_P(GridEnds, MatchReferenceValues) {
    const EndCase& c = GetParam();
    double n = refractiveIndex(c.sample);
    EXPECT_NEAR(n, c.n, 1e-12);
    EXPECT_NEAR(criticalAngle(n), c.thetaC, 5e-5);
    EXPECT_EQ(static_cast<int>(criticalAngle(n)), c.internalTerms);
    EXPECT_NEAR(externalReflectance(n), c.re, 5e-5);
    EXPECT_NEAR(internalReflectance(n), c.ri, 5e-5);
    // The tabulated values are the sample's own.
    EXPECT_NEAR(interfaceReflectance(c.sample).external, c.re, 5e-5);
    EXPECT_NEAR(interfaceReflectance(c.sample).internal, c.ri, 5e-5);
}

INSTANTIATE_TEST_SUITE_P(Samples, GridEnds,
                         testing::Values(EndCase{"nm400", 0, 1.4891, 42.1865, 42, 0.0901, 0.5676},
                                         EndCase{"nm2500", 420, 1.2791, 51.4257, 51, 0.0577,
                                                 0.3998}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(InterfaceReflectance, EverySampleIsFiniteAndItsTermCountIsRobust) {
    for (int i = 0; i < kSampleCount; ++i) {
        double n = refractiveIndex(i);
        double thetaC = criticalAngle(n);
        // The number of whole degrees in the internal sum must not hinge on the
        // last bits of the arithmetic.
        EXPECT_GT(std::abs(thetaC - std::round(thetaC)), 0.001) << "sample " << i;
        EXPECT_GE(thetaC, 42);
        EXPECT_LT(thetaC, 52);
        double re = externalReflectance(n);
        double ri = internalReflectance(n);
        EXPECT_TRUE(std::isfinite(re) && std::isfinite(ri)) << "sample " << i;
        EXPECT_GT(ri, re) << "total reflection makes the inside more reflective";
    }
}

TEST(InterfaceReflectance, FallsAlongTheGridAsTheIndexFalls) {
    // A smaller refractive index reflects less from either side: a table that
    // held the wrong samples, or the samples out of order, breaks this. The
    // internal sum may jump up where it gains a whole degree.
    for (int i = 1; i < kSampleCount; ++i) {
        EXPECT_LT(interfaceReflectance(i).external, interfaceReflectance(i - 1).external) << i;
        bool gainsADegree = static_cast<int>(criticalAngle(refractiveIndex(i))) !=
                            static_cast<int>(criticalAngle(refractiveIndex(i - 1)));
        if (!gainsADegree) {
            EXPECT_LT(interfaceReflectance(i).internal, interfaceReflectance(i - 1).internal) << i;
        }
    }
}

TEST(InterfaceReflectance, FresnelAtGrazingIncidenceIsTotal) {
    double theta = (90 * 3.141592653589793) * (1.0 / 180.0);
    EXPECT_NEAR(fresnelReflectance(theta, kOutsideIndex, 1.4891), 1.0, 1e-12);
    // Near normal incidence, F tends to ((n - 1)/(n + 1))^2.
    double normal = (1.4891 - 1) / (1.4891 + 1);
    EXPECT_NEAR(fresnelReflectance(1e-4, kOutsideIndex, 1.4891), normal * normal, 1e-8);
}

}  // namespace
}  // namespace foliara
