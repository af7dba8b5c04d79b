#include "model/leaf_optics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "data/coefficient_spectra.h"
#include "model/cell_optics.h"
#include "model/interface_reflectance.h"
#include "model/leaf_thickness.h"

namespace foliara {
namespace {

constexpr double kSixDecimals = 5e-7;

// Reference values at sample 0 (n = 1.4891) with x = 0.045, to six decimals,
// as tests/reference/independent_model.py computes them from the formulas
// (t, M and X are its intermediate steps; rho and tau what a leaf of one
// unit layer gives).
struct ReferenceCase {
    const char* name;
    double a, L;
    double t, M, X, Rinf, rho, tau, R, T;
};
void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.name; }

class SampleZeroReference : public testing::TestWithParam<ReferenceCase> {};

TEST_P(SampleZeroReference, EveryIntermediateMatches) {
    const ReferenceCase& c = GetParam();
    const InterfaceReflectance& sides = interfaceReflectance(0);
    double t = cellTransmission(c.a);
    double M = cellEmergence(sides.internal, t);
    double X = airSpaceFactor(0.045, M);
    EXPECT_NEAR(t, c.t, kSixDecimals);
    EXPECT_NEAR(M, c.M, kSixDecimals);
    EXPECT_NEAR(X, c.X, kSixDecimals);
    double rho = layerReflectance(M, X, sides.external);
    EXPECT_NEAR(rho, c.rho, kSixDecimals);

    LeafOptics optics = leafOpticsOfCell(c.a, 0.045, c.L, sides.external, sides.internal);
    EXPECT_NEAR(optics.infiniteReflectance, c.Rinf, kSixDecimals);
    EXPECT_NEAR(layerTransmittance(rho, optics.infiniteReflectance), c.tau, kSixDecimals);
    EXPECT_NEAR(optics.reflectance, c.R, kSixDecimals);
    EXPECT_NEAR(optics.transmittance, c.T, kSixDecimals);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SampleZeroReference,
    testing::Values(
        ReferenceCase{"a025_L16", 0.25, 1.6, 0.847969, 0.706909, 0.126152, 0.118049, 0.109888,
                      0.261225, 0.116393, 0.117624},
        ReferenceCase{"a025_L10", 0.25, 1.0, 0.847969, 0.706909, 0.126152, 0.118049, 0.109888,
                      0.261225, 0.109888, 0.261225},
        ReferenceCase{"a025_L20", 0.25, 2.0, 0.847969, 0.706909, 0.126152, 0.118049, 0.109888,
                      0.261225, 0.117478, 0.069073},
        ReferenceCase{"a025_L25", 0.25, 2.5, 0.847969, 0.706909, 0.126152, 0.118049, 0.109888,
                      0.261225, 0.117898, 0.035533},
        ReferenceCase{"a1_L16", 1.0, 1.6, 0.528482, 0.326450, 0.064018, 0.032525, 0.032196,
                      0.100505, 0.032504, 0.025351}),
    [](const auto& row) { return std::string(row.param.name); });

LeafOptics atLastSampleWithoutCoefficients(double x) {
    LeafParameters p;  // defaults: a = 40 * 0.0005 = 0.02
    p.airSpaceDeterminant = x;
    CoefficientSpectra zero;
    return computeLeafOptics(p, zero, 420);
}

TEST(InfiniteReflectance, IsThe49thIterateNotTheRoot) {
    // The leaf value as tests/reference/independent_model.py computes it; the
    // root below from the same quadratic solved in closed form.
    LeafOptics optics = atLastSampleWithoutCoefficients(0.045);
    EXPECT_NEAR(optics.infiniteReflectance, 0.758025, kSixDecimals);
    EXPECT_NEAR(optics.reflectance, 0.535849, kSixDecimals);
    EXPECT_NEAR(optics.transmittance, 0.417188, kSixDecimals);

    // The smaller root of the quadratic is measurably higher.
    const InterfaceReflectance& sides = interfaceReflectance(420);
    double M = cellEmergence(sides.internal, cellTransmission(0.02));
    double X = airSpaceFactor(0.045, M);
    InfiniteReflectanceQuadratic q = infiniteReflectanceQuadratic(M, X, sides.external);
    double discriminant = std::sqrt(q.K1 * q.K1 - 4 * q.K2 * q.K0);
    double root = std::min((-q.K1 + discriminant) / (2 * q.K2), (-q.K1 - discriminant) / (2 * q.K2));
    EXPECT_NEAR(root, 0.758406, kSixDecimals);
}

TEST(InfiniteReflectance, NoRealRootGivesNaNLeaf) {
    LeafOptics optics = atLastSampleWithoutCoefficients(0.1);
    EXPECT_NEAR(optics.infiniteReflectance, 2.81, 0.01);
    EXPECT_TRUE(std::isnan(optics.reflectance));
    EXPECT_TRUE(std::isnan(optics.transmittance));
}

// Whole-numbered and special thicknesses, checked against the unit layer of
// sample 0 with a = 0.25.
TEST(LeafThickness, WholeNumbersAreStacksOfUnitLayers) {
    const InterfaceReflectance& sides = interfaceReflectance(0);
    double M = cellEmergence(sides.internal, cellTransmission(0.25));
    double X = airSpaceFactor(0.045, M);
    double rho = layerReflectance(M, X, sides.external);
    double tau = layerTransmittance(rho, solveInfiniteReflectance(M, X, sides.external));

    ReflectanceTransmittance one = combineLeafThickness(1.0, rho, tau);
    EXPECT_NEAR(one.reflectance, rho, 1e-15);
    EXPECT_NEAR(one.transmittance, tau, 1e-15);

    ReflectanceTransmittance two = combineLeafThickness(2.0, rho, tau);
    EXPECT_NEAR(two.reflectance, rho + rho * tau * tau / (1 - rho * rho), 1e-15);
    EXPECT_NEAR(two.transmittance, tau * tau / (1 - rho * rho), 1e-15);

    // Thickness 10: nine unit layers and a last unit layer, i.e. ten layers
    // added one by one.
    double R = rho, T = tau;
    for (int k = 1; k < 10; ++k) {
        double d = 1 - R * rho;
        double nextT = T * tau / d;
        R = R + T * T * rho / d;
        T = nextT;
    }
    ReflectanceTransmittance ten = combineLeafThickness(10.0, rho, tau);
    EXPECT_NEAR(ten.reflectance, R, 1e-14);
    EXPECT_NEAR(ten.transmittance, T, 1e-14);

    // Between 1 and 2 the leaf is the last layer alone, with no stacking.
    ReflectanceTransmittance last = partialLayer(rho, tau, 0.6);
    ReflectanceTransmittance leaf = combineLeafThickness(1.6, rho, tau);
    EXPECT_EQ(leaf.reflectance, last.reflectance);
    EXPECT_EQ(leaf.transmittance, last.transmittance);

    // As f approaches 1 the last layer approaches two unit layers.
    ReflectanceTransmittance almostTwo = partialLayer(rho, tau, 1 - 1e-9);
    EXPECT_NEAR(almostTwo.transmittance, tau * tau / (1 - rho * rho), 1e-7);
}

TEST(LeafThickness, NonFiniteOrHugeThicknessEndsAndStaysDefined) {
    EXPECT_TRUE(std::isnan(combineLeafThickness(NAN, 0.1, 0.3).reflectance));
    EXPECT_TRUE(std::isnan(combineLeafThickness(INFINITY, 0.1, 0.3).transmittance));
    // A huge stack of absorbing layers transmits nothing and reflects Rinf.
    ReflectanceTransmittance deep = combineLeafThickness(1e15, 0.109888, 0.261225);
    EXPECT_EQ(deep.transmittance, 0.0);
    EXPECT_NEAR(deep.reflectance, 0.118049, 1e-5);
}

TEST(LeafOptics, IsPhysicalWithBuiltinSpectraInsideTheRanges) {
    CoefficientSpectra spectra;
    loadBuiltinSpectra(spectra);
    LeafParameters thin, thick, dry;
    // Small cells with little absorption (a near 0.01) leave the quadratic
    // without a real root in the near infrared: those give NaN by design and
    // are tested apart.
    thin.leafThickness = 1;
    thick.leafThickness = 10;
    thick.cellDiameter = 100;
    dry.waterContent = 0;
    dry.chlorophyllContent = 0;
    for (const LeafParameters& p : {LeafParameters{}, thin, thick, dry}) {
        LeafParameters greener = p;
        greener.chlorophyllContent += 100;
        for (int i = 0; i < kSampleCount; ++i) {
            LeafOptics o = computeLeafOptics(p, spectra, i);
            EXPECT_GE(o.reflectance, 0) << i;
            EXPECT_GE(o.transmittance, 0) << i;
            EXPECT_LE(o.reflectance + o.transmittance, 1) << i;
            EXPECT_LE(o.reflectance, o.infiniteReflectance + 1e-12) << i;
            LeafOptics g = computeLeafOptics(greener, spectra, i);
            EXPECT_LE(g.reflectance + g.transmittance, o.reflectance + o.transmittance + 1e-15)
                << "more pigment raised R + T at sample " << i;
        }
    }
}

TEST(LeafOptics, EachSpectrumIsWeightedByItsOwnParameter) {
    // One spectrum non-zero at a time: its own parameter changes the leaf,
    // the other four weights change nothing. A spectrum paired with the
    // wrong parameter, or left out of the sum, fails here.
    struct Pair {
        SampleArray CoefficientSpectra::*spectrum;
        double LeafParameters::*weight;
    };
    const Pair pairs[] = {
        {&CoefficientSpectra::pigment, &LeafParameters::chlorophyllContent},
        {&CoefficientSpectra::water, &LeafParameters::waterContent},
        {&CoefficientSpectra::ligcell, &LeafParameters::ligninCelluloseContent},
        {&CoefficientSpectra::protein, &LeafParameters::nitrogenContent},
        {&CoefficientSpectra::albino, &LeafParameters::albinoAbsorption},
    };
    constexpr int kSample = 137;
    for (const Pair& absorber : pairs) {
        CoefficientSpectra spectra;
        (spectra.*absorber.spectrum)[kSample] = 1e-4;
        const double base = computeLeafOptics(LeafParameters{}, spectra, kSample).reflectance;
        for (const Pair& other : pairs) {
            LeafParameters p;
            p.*other.weight += 1;
            double changed = computeLeafOptics(p, spectra, kSample).reflectance;
            if (other.weight == absorber.weight)
                EXPECT_LT(changed, base) << "more absorber, less reflectance";
            else
                EXPECT_EQ(changed, base) << "a weight of another spectrum changed the leaf";
        }
    }
}

}  // namespace
}  // namespace foliara
