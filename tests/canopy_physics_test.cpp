// The canopy's physics: reciprocity, limits, energy and the geometry's
// symmetries, on leaves and soils of flat spectra where a property needs them.

#include "model/canopy/canopy_spectra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/canopy/four_stream_layer.h"

namespace foliara {
namespace {

SampleArray flat(double value) {
    SampleArray a;
    a.fill(value);
    return a;
}

// A leaf and a soil whose spectra span absorbing, bright and near-black samples.
struct Optics {
    SampleArray R, T, soil;
};

Optics variedOptics() {
    Optics o;
    for (int i = 0; i < kSampleCount; ++i) {
        double x = i / double(kSampleCount - 1);
        o.R[i] = 0.02 + 0.5 * x * (1 - x) + 0.05 * x;
        o.T[i] = 0.01 + 0.45 * x * (1.1 - x);
        o.soil[i] = 0.05 + 0.3 * x;
    }
    return o;
}

struct Geometry {
    const char* name;
    double solarZenith, viewZenith, relativeAzimuth, hotSpot;
    LeafAngleFamily family;
    double averageLeafAngle, a, b;
};
void PrintTo(const Geometry& g, std::ostream* os) { *os << g.name; }

CanopyParameters parametersOf(const Geometry& g, double lai = 3) {
    CanopyParameters p;
    p.leafAreaIndex = lai;
    p.solarZenith = g.solarZenith, p.viewZenith = g.viewZenith, p.relativeAzimuth = g.relativeAzimuth;
    p.hotSpot = g.hotSpot;
    p.averageLeafAngle = g.averageLeafAngle, p.leafAngleA = g.a, p.leafAngleB = g.b;
    return p;
}

const Geometry kGeometries[] = {
    {"Backward", 30, 45, 20, 0.05, LeafAngleFamily::ellipsoidal, 57, 0, 0},
    {"Forward", 20, 60, 170, 0.1, LeafAngleFamily::ellipsoidal, 30, 0, 0},
    {"NearTheHotSpot", 35, 34.5, 1, 0.2, LeafAngleFamily::ellipsoidal, 70, 0, 0},
    {"LowSun", 75, 10, 90, 0.05, LeafAngleFamily::twoParameter, 0, -0.35, -0.15},
    {"Erectophile", 40, 25, 60, 0.02, LeafAngleFamily::twoParameter, 0, -1, 0},
    {"Planophile", 10, 50, 130, 0.5, LeafAngleFamily::twoParameter, 0, 1, 0},
    {"NoHotSpot", 50, 20, 45, 0, LeafAngleFamily::ellipsoidal, 45, 0, 0},
    {"SunAtNadir", 0, 35, 120, 0.05, LeafAngleFamily::ellipsoidal, 57, 0, 0},
    // Both at nadir: the exact hot spot, dso = 0 with ks = ko.
    {"BothAtNadir", 0, 0, 0, 0.05, LeafAngleFamily::twoParameter, 0, 0, 0},
};

class Reciprocity : public testing::TestWithParam<Geometry> {};

TEST_P(Reciprocity, SwappingSunAndViewKeepsRsoAndRsot) {
    const Geometry& g = GetParam();
    Optics o = variedOptics();
    CanopyParameters forth = parametersOf(g), back = forth;
    std::swap(back.solarZenith, back.viewZenith);
    CanopySpectra a = computeCanopySpectra(o.R, o.T, o.soil, forth, {g.family});
    CanopySpectra b = computeCanopySpectra(o.R, o.T, o.soil, back, {g.family});
    for (int i = 0; i < kSampleCount; i += 20) {
        EXPECT_NEAR(a.rso[i], b.rso[i], 1e-12 * a.rso[i]) << wavelengthOf(i);
        EXPECT_NEAR(a.rsot[i], b.rsot[i], 1e-12 * a.rsot[i]) << wavelengthOf(i);
    }
    EXPECT_NEAR(a.tsstoo, b.tsstoo, 1e-14);
}

TEST_P(Reciprocity, TheSunsDiffuseReflectanceIsTheDiffuseReflectanceIntoTheView) {
    // rsd at a sun zenith theta equals rdo at a view zenith theta.
    const Geometry& g = GetParam();
    Optics o = variedOptics();
    CanopyParameters sun = parametersOf(g), view = sun;
    view.viewZenith = sun.solarZenith;
    view.solarZenith = sun.viewZenith;
    CanopySpectra a = computeCanopySpectra(o.R, o.T, o.soil, sun, {g.family});
    CanopySpectra b = computeCanopySpectra(o.R, o.T, o.soil, view, {g.family});
    for (int i = 0; i < kSampleCount; i += 20) {
        EXPECT_NEAR(a.rsd[i], b.rdo[i], 1e-13) << wavelengthOf(i);
        EXPECT_NEAR(a.tsd[i], b.tdo[i], 1e-13) << wavelengthOf(i);
    }
}

TEST_P(Reciprocity, NoLeavesAreTheSoilExactly) {
    const Geometry& g = GetParam();
    Optics o = variedOptics();
    CanopySpectra c = computeCanopySpectra(o.R, o.T, o.soil, parametersOf(g, 0), {g.family});
    for (int i = 0; i < kSampleCount; ++i) {
        ASSERT_EQ(c.rsot[i], o.soil[i]) << wavelengthOf(i);
        ASSERT_EQ(c.rdot[i], o.soil[i]) << wavelengthOf(i);
        ASSERT_EQ(c.rsdt[i], o.soil[i]) << wavelengthOf(i);
        ASSERT_EQ(c.rddt[i], o.soil[i]) << wavelengthOf(i);
        ASSERT_DOUBLE_EQ(c.rtoc[i], o.soil[i]) << wavelengthOf(i);  // fd rs + (1 - fd) rs
    }
    EXPECT_EQ(c.fCover, 0);
    EXPECT_EQ(c.absorbedPar, 0);
}

TEST_P(Reciprocity, BlackLeavesShowOnlyTheSoilThroughTheirGaps) {
    const Geometry& g = GetParam();
    SampleArray black = flat(0), soil = flat(0.3);
    CanopySpectra c = computeCanopySpectra(black, black, soil, parametersOf(g), {g.family});
    EXPECT_EQ(c.rso[100], 0);
    EXPECT_EQ(c.rdd[100], 0);
    EXPECT_DOUBLE_EQ(c.rsot[100], c.tsstoo * 0.3);
    EXPECT_DOUBLE_EQ(c.rsdt[100], c.tss * 0.3 * c.tdd[100]);
    // The leaves take what they intercept on the way down, and of what the
    // soil sends back up (diffusely) what does not pass their gaps, tdd.
    double tdd = c.tdd[100];
    double direct = 1 - c.tss + 0.3 * c.tss * (1 - tdd), diffuse = 1 - tdd + 0.3 * tdd * (1 - tdd);
    EXPECT_NEAR(c.absorptance[100], 0.1 * diffuse + 0.9 * direct, 1e-14);
}

TEST_P(Reciprocity, NonAbsorbingLeavesOverABlackSoilKeepEveryPhoton) {
    const Geometry& g = GetParam();
    SampleArray black = flat(0);
    for (double lai : {0.5, 3.0, 10.0, 30.0}) {
        for (double rho : {0.0, 0.3, 0.5, 0.9, 1.0}) {
            SampleArray R = flat(rho), T = flat(1 - rho);
            CanopySpectra c = computeCanopySpectra(R, T, black, parametersOf(g, lai), {g.family});
            EXPECT_NEAR(c.rsd[0] + c.tsd[0] + c.tss, 1, 1e-9) << "LAI " << lai << ", rho " << rho;
            EXPECT_NEAR(c.rdd[0] + c.tdd[0], 1, 1e-9) << "LAI " << lai << ", rho " << rho;
            EXPECT_NEAR(c.absorbedPar, 0, 1e-9) << "LAI " << lai << ", rho " << rho;
        }
    }
}

TEST_P(Reciprocity, AViewFromNadirDoesNotSeeTheAzimuth) {
    const Geometry& g = GetParam();
    Optics o = variedOptics();
    CanopyParameters p = parametersOf(g);
    p.viewZenith = 0;
    p.relativeAzimuth = 0;
    CanopySpectra first = computeCanopySpectra(o.R, o.T, o.soil, p, {g.family});
    for (double azimuth : {37.0, 90.0, 180.0, 300.0}) {
        p.relativeAzimuth = azimuth;
        CanopySpectra c = computeCanopySpectra(o.R, o.T, o.soil, p, {g.family});
        for (int i = 0; i < kSampleCount; i += 40) {
            EXPECT_NEAR(c.rso[i], first.rso[i], 1e-14) << azimuth;
            EXPECT_NEAR(c.rsot[i], first.rsot[i], 1e-14) << azimuth;
        }
    }
    // And the cover is the gap fraction's complement there.
    EXPECT_NEAR(first.fCover, 1 - first.too, 1e-15);
}

INSTANTIATE_TEST_SUITE_P(Canopies, Reciprocity, testing::ValuesIn(kGeometries),
                         [](const testing::TestParamInfo<Geometry>& param) { return std::string(param.param.name); });

// The infinitely deep layer without hot spot, from its own solution: the
// diffuse fluxes E-(x) = P (exp(-ks x) - exp(-m x)) and E+(x) = Q exp(-ks x)
// - P rinf exp(-m x), with the particular solution's P and Q (E-(0) = 0 and
// nothing comes up from the bottom), scattered into the view direction as
// exp(-ko x) (vb E- + vf E+) and added up over the depth.
TEST(DeepCanopy, ReachesTheInfiniteCanopysReflectance) {
    double rho = 0.45, tau = 0.4;
    for (const Geometry& g : kGeometries) {
        CanopyParameters p = parametersOf(g, 1000);
        p.hotSpot = 0;
        CanopyGeometry k = canopyGeometry(leafAngleFrequencies(p, g.family),
                                          {p.solarZenith, p.viewZenith, p.relativeAzimuth});
        double sigb = k.ddb * rho + k.ddf * tau, att = 1 - (k.ddf * rho + k.ddb * tau);
        double m = std::sqrt(att * att - sigb * sigb), rinf = (att - m) / sigb;
        double sb = k.sdb * rho + k.sdf * tau, sf = k.sdf * rho + k.sdb * tau;
        double vb = k.dob * rho + k.dof * tau, vf = k.dof * rho + k.dob * tau;
        double w = k.sob * rho + k.sof * tau;
        double P = (sb * sigb + (att + k.ks) * sf) / (m * m - k.ks * k.ks);
        double Q = ((P * (att - k.ks)) - sf) / sigb;
        double multiple = vb * P * (1 / (k.ks + k.ko) - 1 / (m + k.ko)) +
                          vf * (Q / (k.ks + k.ko) - P * rinf / (m + k.ko));
        CanopySpectra c = computeCanopySpectra(flat(rho), flat(tau), flat(0.3), p, {g.family});
        EXPECT_NEAR(c.rdd[0], rinf, 1e-12) << g.name;
        EXPECT_NEAR(c.rsd[0], Q - P * rinf, 1e-12) << g.name;
        EXPECT_NEAR(c.rso[0], w / (k.ks + k.ko) + multiple, 1e-12) << g.name;
        EXPECT_NEAR(c.rsot[0], c.rso[0], 1e-12) << g.name;
    }
}

// At the diffuse extinction m equal to ks (rho = tau = (1 - ks^2) / 2 makes
// m = ks for any leaf angles) J1 is the limit of a 0/0: the layer there is
// continuous with its neighbours.
TEST(ClosedForm, IsContinuousWhereTheDiffuseExtinctionMeetsTheSuns) {
    CanopyParameters p;
    CanopyGeometry g = canopyGeometry(leafAngleFrequencies(p, LeafAngleFamily::ellipsoidal),
                                      {p.solarZenith, p.viewZenith, p.relativeAzimuth});
    LayerStructure s = layerStructure(g, p.leafAreaIndex);
    double leaf = (1 - g.ks * g.ks) / 2;
    LayerOptics at = layerOptics(g, s, leaf, leaf);
    for (double step : {1e-9, -1e-9}) {
        LayerOptics near = layerOptics(g, s, leaf + step, leaf);
        EXPECT_NEAR(near.rsd, at.rsd, 1e-8);
        EXPECT_NEAR(near.tsd, at.tsd, 1e-8);
        EXPECT_NEAR(near.rsod, at.rsod, 1e-8);
    }
    EXPECT_NEAR(depthIntegralJ1(0.7, 0.7, 3, std::exp(-2.1), std::exp(-2.1)), 3 * std::exp(-2.1), 1e-16);
    EXPECT_NEAR(depthIntegralJ1(0.7, 0.7 + 1e-9, 3, std::exp(-2.1), std::exp(-(0.7 + 1e-9) * 3)),
                3 * std::exp(-2.1), 1e-8);
}

// As the leaves stop absorbing the layer's terms tend to their limit
// smoothly: below an absorptance of 1e-5, f(a) is f(0) + a f'(0) to the
// curvature's share, with no jump where the closed form hands over to its
// limit near a = 1e-6 and no more noise than some 1e-11.
TEST(ClosedForm, TendsSmoothlyToNonAbsorbingLeaves) {
    CanopyParameters p;
    for (double lai : {0.1, 3.0, 20.0}) {
        CanopyGeometry g = canopyGeometry(leafAngleFrequencies(p, LeafAngleFamily::ellipsoidal),
                                          {p.solarZenith, 40, 30});
        LayerStructure s = layerStructure(g, lai);
        double rho = 0.55;
        LayerOptics limit = layerOptics(g, s, rho, 1 - rho);
        LayerOptics start = layerOptics(g, s, rho, 1 - rho - 1e-5);
        for (auto q : {&LayerOptics::rsod, &LayerOptics::rsd, &LayerOptics::tsd, &LayerOptics::rdd,
                       &LayerOptics::tdd, &LayerOptics::rdo, &LayerOptics::tdo}) {
            double slope = (start.*q - limit.*q) / 1e-5;
            for (double a = 1e-6; a > 1e-13; a /= 3) {
                double value = layerOptics(g, s, rho, 1 - rho - a).*q;
                EXPECT_NEAR(value, limit.*q + a * slope, 1e-3 * std::abs(slope) * a + 3e-11)
                    << "LAI " << lai << ", a " << a;
            }
        }
    }
}

struct RefusalCase {
    const char* name;
    const char* field;
    double value;
    LeafAngleFamily family;
    CanopyRule rule;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class CanopyRefusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(CanopyRefusals, NameTheRuleAndTheValue) {
    const RefusalCase& c = GetParam();
    CanopyParameters p;
    p.*findCanopyParameter(c.field)->member = c.value;
    std::optional<CanopyRefusal> refusal = canopyRefusal(p, {c.family});
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->rule, c.rule);
    if (c.rule != CanopyRule::leafAngleSumAboveOne) {
        EXPECT_EQ(refusal->parameter->field, c.field);
        EXPECT_TRUE(std::isnan(c.value) ? std::isnan(refusal->value) : refusal->value == c.value);
    } else {
        EXPECT_DOUBLE_EQ(refusal->value, 0.35 + std::abs(c.value));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, CanopyRefusals,
    testing::Values(
        RefusalCase{"SunAtTheHorizon", "solarZenith", 90, LeafAngleFamily::ellipsoidal, CanopyRule::zenithAtHorizon},
        RefusalCase{"ViewBelowTheHorizon", "viewZenith", 95, LeafAngleFamily::ellipsoidal, CanopyRule::zenithAtHorizon},
        RefusalCase{"NegativeLeafArea", "leafAreaIndex", -0.1, LeafAngleFamily::ellipsoidal, CanopyRule::belowDomain},
        RefusalCase{"InfiniteLeafArea", "leafAreaIndex", INFINITY, LeafAngleFamily::ellipsoidal, CanopyRule::notFinite},
        RefusalCase{"NotANumber", "hotSpot", NAN, LeafAngleFamily::ellipsoidal, CanopyRule::notFinite},
        RefusalCase{"DiffuseShareAboveOne", "diffuseFraction", 1.2, LeafAngleFamily::ellipsoidal, CanopyRule::aboveDomain},
        RefusalCase{"LeafAnglesTooSteep", "leafAngleB", -0.7, LeafAngleFamily::twoParameter,
                    CanopyRule::leafAngleSumAboveOne}),
    [](const testing::TestParamInfo<RefusalCase>& param) { return std::string(param.param.name); });

TEST(CanopyRefusals, OfTheOtherFamilyAreNotChecked) {
    CanopyParameters p;
    p.leafAngleA = 0.9, p.leafAngleB = 0.9;
    EXPECT_FALSE(canopyRefusal(p, {LeafAngleFamily::ellipsoidal}));
    p = CanopyParameters{};
    p.averageLeafAngle = 95;
    EXPECT_FALSE(canopyRefusal(p, {LeafAngleFamily::twoParameter}));
    EXPECT_TRUE(canopyRefusal(p, {LeafAngleFamily::ellipsoidal}));
    EXPECT_FALSE(canopyRefusal(CanopyParameters{}, {}));
}

TEST(CanopyParameterTable, NamesNoFieldOfTheLeafs) {
    // The front ends look a name up in both tables: one name, one parameter.
    for (const CanopyParameterInfo& info : kCanopyParameterTable) {
        EXPECT_EQ(findParameter(info.field), nullptr) << info.field;
        EXPECT_EQ(findCanopyParameter(info.field), &info);
    }
    EXPECT_EQ(findCanopyParameter("LEAFAREAINDEX"), &kCanopyParameterTable[0]);
    EXPECT_EQ(findCanopyParameter("chlorophyllContent"), nullptr);
}

}  // namespace
}  // namespace foliara
