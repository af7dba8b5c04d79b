// The vector pow against the C library's scalar pow, over the powers the
// model takes: the three of a leaf's last, partial layer, at the bases a
// physical unit layer gives and the exponents of every thickness fraction.
//
// What is promised, and so tested exactly: a power is the same double in
// whichever lane, beside whichever neighbours and through whichever of the
// two overloads it is taken (the single-sample path and the batch engine
// arrange their powers differently and must agree to the bit); and NaN,
// infinities, zeros and negative bases come out as from the scalar pow. What
// is not promised: the vector and the scalar pow round alike. They do not;
// measured on millions of the model's powers, one in four differs by one
// unit in the last place and none by more, for both of the C library's
// vector variants (SSE4.1, AVX2). That one unit is the bound tested.

#include "model/vector_pow.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "model/leaf_thickness.h"

namespace foliara {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Doubles in the order of the integers: neighbours one apart, -0 and +0 together.
std::int64_t orderedBits(double x) {
    auto bits = std::bit_cast<std::int64_t>(x);
    return bits < 0 ? std::numeric_limits<std::int64_t>::min() - bits : bits;
}

bool sameDouble(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) || (std::isnan(a) && std::isnan(b));
}

// Finite and non-zero: within one unit in the last place of the scalar pow,
// with its sign. Otherwise (NaN, an infinity, a zero): the same double.
::testing::AssertionResult asTheScalarPow(double base, double exponent, double value) {
    const double scalar = std::pow(base, exponent);
    const bool ordinary = std::isfinite(scalar) && scalar != 0;
    if (ordinary ? std::isfinite(value) && std::signbit(value) == std::signbit(scalar) &&
                       std::abs(orderedBits(value) - orderedBits(scalar)) <= 1
                 : sameDouble(value, scalar))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hexfloat << base << " ^ " << exponent << ": " << value
                                         << ", the scalar pow " << scalar;
}

double vectorPow(double base, double exponent) {
    alignas(32) double bases[kPowLanes], exponents[kPowLanes], powers[kPowLanes];
    for (int j = 0; j < kPowLanes; ++j) bases[j] = base, exponents[j] = exponent;
    powLanes(bases, exponents, powers, kPowLanes);
    return powers[0];
}

// A unit layer inside the physical triangle rho, tau >= 0, rho + tau <= 1,
// tau down to the vanishing transmittance of a strongly absorbing layer.
struct UnitLayer {
    double rho, tau;
};

std::vector<UnitLayer> unitLayers(std::mt19937_64& random, int count) {
    std::uniform_real_distribution<double> share(0, 1), decades(-30, 0);
    std::vector<UnitLayer> layers = {{0, 0}, {0, 1}, {1, 0}, {0.5, 0.5}, {0.3, 1e-300}};
    while (static_cast<int>(layers.size()) < count) {
        double tau = layers.size() % 2 ? share(random) : std::pow(10.0, decades(random));
        layers.push_back({share(random) * (1 - tau), tau});
    }
    return layers;
}

// The fraction f of the thickness: those of thicknesses users type (whole
// numbers, halves, tenths), the largest double below 1, and any.
std::vector<double> thicknessFractions(std::mt19937_64& random, int count) {
    std::vector<double> fractions = {0, 0.5, 0.25, 0.75, 0.1, 0.9, std::nextafter(1.0, 0.0), 1e-17};
    for (double L : {1.6, 2.4, 3.7}) fractions.push_back(splitThickness(L).f);
    std::uniform_real_distribution<double> any(0, 1);
    while (static_cast<int>(fractions.size()) < count) fractions.push_back(any(random));
    return fractions;
}

// The three powers of the partial layer, by their place in PartialLayerPowers.
struct LayerPower {
    const char* name;
    double PartialLayerPowers::*power;
};
void PrintTo(const LayerPower& p, std::ostream* os) { *os << p.name; }

class ModelPower : public testing::TestWithParam<LayerPower> {};

TEST_P(ModelPower, WithinOneUnitInTheLastPlaceOfTheScalarPow) {
    std::mt19937_64 random(20270104);
    const auto power = GetParam().power;
    int failures = 0;
    for (const UnitLayer& layer : unitLayers(random, 400)) {
        const double base = partialLayerBases(layer.rho, layer.tau).*power;
        for (double f : thicknessFractions(random, 300)) {
            const double exponent = partialLayerExponents(f).*power;
            const ::testing::AssertionResult agrees = asTheScalarPow(base, exponent, vectorPow(base, exponent));
            EXPECT_TRUE(agrees) << "rho " << layer.rho << ", tau " << layer.tau << ", f " << f;
            if (!agrees && ++failures == 10) return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    PartialLayer, ModelPower,
    testing::Values(LayerPower{"ReducedBaseToTheOneMinusF", &PartialLayerPowers::first},
                    LayerPower{"TransmittanceToTheOnePlusF", &PartialLayerPowers::second},
                    LayerPower{"OnePlusTransmittanceToTwiceOneMinusF", &PartialLayerPowers::third}),
    [](const auto& row) { return std::string(row.param.name); });

// Each power of a table of the model's, taken in every lane of a longer
// array among other powers, from an array one double off alignment, in
// place, and with the exponent given once for all lanes: always the same
// double as alone. A scalar loop for a remainder or for alignment would
// round a quarter of them differently.
TEST(VectorPow, APowerIsTheSameDoubleInEveryLaneAndArrangement) {
    std::mt19937_64 random(7);
    std::vector<std::array<double, 2>> pairs;  // base, exponent
    for (const UnitLayer& layer : unitLayers(random, 24))
        for (double f : thicknessFractions(random, 16)) {
            PartialLayerPowers base = partialLayerBases(layer.rho, layer.tau);
            PartialLayerPowers exponent = partialLayerExponents(f);
            pairs.push_back({base.first, exponent.first});
            pairs.push_back({base.second, exponent.second});
            pairs.push_back({base.third, exponent.third});
        }
    constexpr int kCount = 3 * kPowLanes;
    std::uniform_real_distribution<double> neighbour(0, 2);
    for (const auto& [base, exponent] : pairs) {
        const double alone = vectorPow(base, exponent);
        for (int lane = 0; lane < kCount; ++lane) {
            // One spare double in front, so that `bases + 1` is off the vectors' alignment.
            alignas(32) double bases[kCount + 1], exponents[kCount + 1], powers[kCount + 1];
            for (int k = 0; k <= kCount; ++k) bases[k] = neighbour(random), exponents[k] = neighbour(random);
            bases[lane + 1] = base, exponents[lane + 1] = exponent;
            powLanes(bases + 1, exponents + 1, powers + 1, kCount);
            ASSERT_TRUE(sameDouble(powers[lane + 1], alone)) << "lane " << lane << " of " << base << " ^ " << exponent;

            powLanes(bases + 1, exponent, bases + 1, kCount);  // in place
            ASSERT_TRUE(sameDouble(bases[lane + 1], alone)) << "lane " << lane << ", one exponent, in place";
        }
    }
}

// The bases and exponents the scalar pow treats apart: its special results
// (NaN, infinities, signed zeros) exactly, the others within the one unit.
TEST(VectorPow, NaNInfinitiesZerosAndNegativeBasesAsTheScalarPow) {
    const double huge = std::numeric_limits<double>::max();
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double bases[] = {kNaN, kInf, -kInf, 0.0, -0.0, 1.0, -1.0, -0.5, -2.0, -3.0, 4.0, 1e-300, tiny, 1e-310,
                            huge};
    const double exponents[] = {kNaN, 0.0, 1e-17, 0.5, 1.0, 1.5, 2.0, std::nextafter(2.0, 0.0), 3.0, -0.5, kInf,
                                -kInf};
    for (double base : bases)
        for (double exponent : exponents) EXPECT_TRUE(asTheScalarPow(base, exponent, vectorPow(base, exponent)));
}

}  // namespace
}  // namespace foliara
