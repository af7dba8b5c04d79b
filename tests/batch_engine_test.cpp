// The batch engine against the single-sample model, leaf by leaf and sample
// by sample, on leaves inside and far outside the valid ranges.

#include "model/batch_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "data/coefficient_spectra.h"
#include "model/leaf_optics.h"

namespace foliara {
namespace {

constexpr double kRelativeTolerance = 1e-12;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

CoefficientSpectra builtinSpectra() {
    CoefficientSpectra spectra;
    loadBuiltinSpectra(spectra);
    return spectra;
}

LeafParameters randomLeaf(std::mt19937_64& random, double widening) {
    LeafParameters p;
    for (const ParameterInfo& info : kParameterTable) {
        double width = info.maximum - info.minimum;
        std::uniform_real_distribution<double> value(info.minimum - widening * width,
                                                     info.maximum + widening * width);
        p.*info.member = value(random);
    }
    return p;
}

LeafParameters with(std::initializer_list<std::pair<double LeafParameters::*, double>> changes) {
    LeafParameters p;
    for (auto [member, value] : changes) p.*member = value;
    return p;
}

// Leaves whose results are NaN or infinite somewhere, or that take unusual paths.
std::vector<LeafParameters> specialLeaves() {
    using P = LeafParameters;
    std::vector<LeafParameters> leaves = {
        // Little absorption with a large air-space determinant: no real root
        // in the near infrared, Rinf above 1 and NaN R and T.
        with({{&P::airSpaceDeterminant, 0.1}, {&P::cellDiameter, 20},
              {&P::waterContent, 0}, {&P::baselineAbsorption, 0.0004}}),
        with({{&P::airSpaceDeterminant, 0.1}}),
        with({{&P::airSpaceDeterminant, 0.1}, {&P::leafThickness, 1e6}}),
        with({{&P::airSpaceDeterminant, 0.1}, {&P::leafThickness, 1e300}}),
        with({{&P::leafThickness, 1e6}}),
        with({{&P::leafThickness, 1e15}}),
        with({{&P::leafThickness, 1e300}}),
        with({{&P::leafThickness, kInf}}),
        with({{&P::leafThickness, -kInf}}),
        with({{&P::leafThickness, -3.5}}),
        with({{&P::leafThickness, 0}}),
        with({{&P::leafThickness, 1}}),
        with({{&P::leafThickness, 2}}),
        with({{&P::leafThickness, 2.5}}),
        with({{&P::leafThickness, 10}}),
        with({{&P::cellDiameter, 0}}),        // a = 0: 0 times infinity
        with({{&P::cellDiameter, 1e6}}),      // e^-a underflows to 0
        with({{&P::cellDiameter, -40}}),      // e^-a large
        with({{&P::cellDiameter, -1e6}}),     // e^-a overflows
        with({{&P::airSpaceDeterminant, 0.5}}),
        with({{&P::airSpaceDeterminant, -1}}),
    };
    for (const ParameterInfo& info : kParameterTable) {
        LeafParameters p;
        p.*info.member = kNaN;
        leaves.push_back(p);
    }
    return leaves;
}

std::vector<LeafParameters> testLeaves() {
    std::mt19937_64 random(20240501);
    std::vector<LeafParameters> leaves = specialLeaves();
    for (int k = 0; k < 300; ++k) leaves.push_back(randomLeaf(random, 0));
    for (int k = 0; k < 300; ++k) leaves.push_back(randomLeaf(random, 1.5));
    return leaves;
}

// Both NaN, or the same infinity, or finite and within the tolerance.
::testing::AssertionResult agrees(double batch, double single) {
    if (std::isnan(single) || std::isnan(batch)) {
        if (std::isnan(single) && std::isnan(batch)) return ::testing::AssertionSuccess();
    } else if (std::isinf(single) || std::isinf(batch)) {
        if (batch == single) return ::testing::AssertionSuccess();
    } else if (std::abs(batch - single) <=
               kRelativeTolerance * std::max(std::abs(batch), std::abs(single))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "batch " << batch << " single " << single;
}

std::vector<double> batchResults(const BatchEngine& engine,
                                 const std::vector<LeafParameters>& leaves, int threads) {
    std::vector<double> results(leaves.size() * kBatchValuesPerLeaf, -1.0);
    engine.compute(leaves, results.data(), threads);
    return results;
}

class BatchAgainstSingleSample : public testing::TestWithParam<int> {};

TEST_P(BatchAgainstSingleSample, SameValuesAndSameNaNAndInfinities) {
    CoefficientSpectra spectra = builtinSpectra();
    std::vector<LeafParameters> leaves = testLeaves();
    BatchEngine engine(spectra);
    std::vector<double> results = batchResults(engine, leaves, GetParam());

    int failures = 0, nonFinite = 0;
    std::size_t identical = 0;
    for (std::size_t k = 0; k < leaves.size() && failures < 10; ++k) {
        const double* leaf = results.data() + k * kBatchValuesPerLeaf;
        for (int i = 0; i < kSampleCount; ++i) {
            LeafOptics single = computeLeafOptics(leaves[k], spectra, i);
            const double expected[kBatchQuantities] = {single.infiniteReflectance,
                                                       single.reflectance, single.transmittance};
            for (int q = 0; q < kBatchQuantities; ++q) {
                double value = leaf[q * kSampleCount + i];
                ::testing::AssertionResult same = agrees(value, expected[q]);
                if (!same) {
                    ++failures;
                    ADD_FAILURE() << "leaf " << k << " quantity " << q << " sample " << i << ": "
                                  << same.message();
                }
                nonFinite += !std::isfinite(expected[q]);
                identical += value == expected[q];
            }
        }
    }
    // The table must exercise the non-finite paths, and most values come out
    // bit for bit the same (the vector functions differ in a few last bits).
    EXPECT_GT(nonFinite, 10000);
    EXPECT_GT(identical, results.size() / 2);
}

INSTANTIATE_TEST_SUITE_P(Threads, BatchAgainstSingleSample, testing::Values(1, 4, 0),
                         [](const auto& row) {
                             return row.param == 0 ? std::string("AllCores")
                                                   : std::to_string(row.param) + "Threads";
                         });

TEST(BatchEngine, ResultsDoNotDependOnTheThreadCount) {
    CoefficientSpectra spectra = builtinSpectra();
    std::vector<LeafParameters> leaves = testLeaves();
    BatchEngine engine(spectra);
    std::vector<double> one = batchResults(engine, leaves, 1);
    std::vector<double> many = batchResults(engine, leaves, 7);
    ASSERT_EQ(one.size(), many.size());
    for (std::size_t k = 0; k < one.size(); ++k)
        ASSERT_TRUE(one[k] == many[k] || (std::isnan(one[k]) && std::isnan(many[k]))) << k;
}

TEST(BatchEngine, WritesExactlyItsLeavesAndNothingForNone) {
    CoefficientSpectra spectra = builtinSpectra();
    BatchEngine engine(spectra);
    std::vector<LeafParameters> leaves(3);
    std::vector<double> results(4 * kBatchValuesPerLeaf, -7.0);
    engine.compute(leaves, results.data(), 2);
    for (std::size_t k = 0; k < 3 * kBatchValuesPerLeaf; ++k) ASSERT_GE(results[k], 0) << k;
    for (std::size_t k = 3 * kBatchValuesPerLeaf; k < results.size(); ++k)
        ASSERT_EQ(results[k], -7.0) << k;
    engine.compute({}, nullptr);
}

}  // namespace
}  // namespace foliara
