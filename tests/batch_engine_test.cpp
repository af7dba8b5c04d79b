// The batch engine against the single-sample model, leaf by leaf and sample
// by sample, on leaves inside and far outside the valid ranges. (How far the
// vector powers both take lie from the scalar pow: vector_pow_test.cpp.)

#include "model/batch_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "data/coefficient_spectra.h"
#include "model/leaf_optics.h"

namespace foliara {
namespace {

// Computes one fixed list of leaves along several paths and requires the same doubles from each,
// with NaN matching NaN. The list runs from ordinary leaves to extreme thicknesses and NaN
// parameters, and the tests take it from testLeaves(). Results lie leaf after leaf, and within a
// leaf quantity after quantity (infinite reflectance, reflectance, transmittance), each over the
// whole sample grid. Further tests use the same list for results rebuilt from kept cell layers,
// for thread counts, stop requests and float output. Buffers are filled beforehand with -1 or -7
// so that a value left unwritten can be told from a result.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

CoefficientSpectra builtinSpectra() {
    CoefficientSpectra spectra;
    loadBuiltinSpectra(spectra);
    return spectra;
}

// Draws each parameter uniformly from its valid range, extended at both ends by `widening` times
// its width. With a range of 0 to 10 and a widening of 1.5, values come from -15 to 25, so about a
// quarter of them are valid; a widening of 0 stays within the range.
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

// Starts from the default leaf and applies the changes in order, so a member listed twice keeps
// its last value.
LeafParameters with(std::initializer_list<std::pair<double LeafParameters::*, double>> changes) {
    LeafParameters p;
    for (auto [member, value] : changes) p.*member = value;
    return p;
}

// Leaves whose results are NaN or infinite somewhere, or that take unusual paths.
std::vector<LeafParameters> specialLeaves() {
    using P = LeafParameters;
    // Each entry departs from the default leaf only in the members it names, so a failure points
    // at those values.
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
    // One leaf per parameter, with NaN in that parameter alone, so that no other input can hide
    // how it spreads.
    for (const ParameterInfo& info : kParameterTable) {
        LeafParameters p;
        p.*info.member = kNaN;
        leaves.push_back(p);
    }
    return leaves;
}

// Every corner of the valid ranges: where the iterations for Rinf take the
// longest to settle, or settle at once.
std::vector<LeafParameters> rangeCorners() {
    std::vector<LeafParameters> corners;
    // The corner's number is a bit mask over the parameters, and each parameter added to the table
    // doubles the count of leaves, which most tests below compute in full.
    for (unsigned corner = 0; corner < 1u << kParameterTable.size(); ++corner) {
        LeafParameters p;
        for (std::size_t j = 0; j < kParameterTable.size(); ++j) {
            const ParameterInfo& info = kParameterTable[j];
            // Bit j chooses the maximum for parameter j: corner 5, binary 101, puts parameters 0
            // and 2 at their maxima and the rest at their minima.
            p.*info.member = (corner >> j & 1u) != 0 ? info.maximum : info.minimum;
        }
        corners.push_back(p);
    }
    return corners;
}

// The fixed seed gives the same leaves on each run, so the leaf index in a failure message can be
// looked up: special leaves first, then the corners, then 300 random leaves inside the ranges and
// 300 from the widened ones. Both random groups draw from one generator, so a change to the first
// shifts the second.
std::vector<LeafParameters> testLeaves() {
    std::mt19937_64 random(20240501);
    std::vector<LeafParameters> leaves = specialLeaves();
    for (const LeafParameters& corner : rangeCorners()) leaves.push_back(corner);
    for (int k = 0; k < 300; ++k) leaves.push_back(randomLeaf(random, 0));
    for (int k = 0; k < 300; ++k) leaves.push_back(randomLeaf(random, 1.5));
    return leaves;
}

// NaN never equals itself, so it needs its own test; the sign and payload of a NaN are ignored,
// and so is the sign of zero. Infinities must agree in sign.
bool sameDouble(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The caller's thread count goes to the engine as it is, including the 0 of the all-cores case.
std::vector<double> batchResults(const BatchEngine& engine,
                                 const std::vector<LeafParameters>& leaves, int threads) {
    std::vector<double> results(leaves.size() * kBatchValuesPerLeaf, -1.0);
    engine.compute(leaves, results.data(), threads);
    return results;
}

// The ways to many spectra at once, each to match the single-sample path.
struct ManyLeavesPath {
    const char* name;
    // A plain function pointer, so a path can capture nothing: whatever it needs comes through
    // these arguments or, like the thread count, through a template argument.
    std::vector<double> (*results)(const BatchEngine&, const CoefficientSpectra&,
                                   const std::vector<LeafParameters>&);
};
// GoogleTest finds this by argument-dependent lookup; without it, a failing case would show the
// struct's raw bytes instead of its name.
void PrintTo(const ManyLeavesPath& c, std::ostream* os) { *os << c.name; }

class BatchAgainstSingleSample : public testing::TestWithParam<ManyLeavesPath> {};

TEST_P(BatchAgainstSingleSample, TheSameDoublesAndTheSameNaNAndInfinities) {
    CoefficientSpectra spectra = builtinSpectra();
    std::vector<LeafParameters> leaves = testLeaves();
    BatchEngine engine(spectra);
    std::vector<double> results = GetParam().results(engine, spectra, leaves);

    int failures = 0, nonFinite = 0;
    // The limit of 10 failures is tested only between leaves, so the leaf that reaches it is still
    // compared to its end and may report many more.
    for (std::size_t k = 0; k < leaves.size() && failures < 10; ++k) {
        const double* leaf = results.data() + k * kBatchValuesPerLeaf;
        for (int i = 0; i < kSampleCount; ++i) {
            LeafOptics single = computeLeafOptics(leaves[k], spectra, i);
            const double expected[kBatchQuantities] = {single.infiniteReflectance,
                                                       single.reflectance, single.transmittance};
            for (int q = 0; q < kBatchQuantities; ++q) {
                // Quantity first, then sample: with 421 samples, the reflectance (quantity 1) of
                // sample 2 is value 423 of its leaf.
                double value = leaf[q * kSampleCount + i];
                if (!sameDouble(value, expected[q])) {
                    ++failures;
                    ADD_FAILURE() << "leaf " << k << " quantity " << q << " sample " << i
                                  << ": " << value << ", single sample " << expected[q];
                }
                // Counts the single-sample results, not the path's, so a wrong path cannot satisfy
                // the check on non-finite values by itself.
                nonFinite += !std::isfinite(expected[q]);
            }
        }
    }
    // The table must exercise the non-finite paths.
    EXPECT_GT(nonFinite, 10000);
}

// As a template argument, the thread count yields a separate function for each value, which fits
// the pointer in ManyLeavesPath.
template <int threads>
std::vector<double> batchOnThreads(const BatchEngine& engine, const CoefficientSpectra&,
                                   const std::vector<LeafParameters>& leaves) {
    return batchResults(engine, leaves, threads);
}

std::vector<double> onThisThread(const BatchEngine& engine, const CoefficientSpectra&,
                                 const std::vector<LeafParameters>& leaves) {
    std::vector<double> results(leaves.size() * kBatchValuesPerLeaf, -1.0);
    engine.computeOnThisThread(leaves, results.data());
    return results;
}

// One leaf at a time, as the run, the window and foliara.simulate compute it.
std::vector<double> leafSpectraOneByOne(const BatchEngine&, const CoefficientSpectra& spectra,
                                        const std::vector<LeafParameters>& leaves) {
    std::vector<double> results;
    for (const LeafParameters& leaf : leaves) {
        LeafSpectra one = computeLeafSpectra(leaf, spectra);
        // This order must stay that of the engine's quantities, since the comparison finds values
        // by position alone.
        for (const SampleArray* quantity :
             {&one.infiniteReflectance, &one.reflectance, &one.transmittance})
            results.insert(results.end(), quantity->begin(), quantity->end());
    }
    return results;
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Paths, BatchAgainstSingleSample,
    testing::Values(ManyLeavesPath{"BatchOneThread", batchOnThreads<1>},
                    ManyLeavesPath{"BatchFourThreads", batchOnThreads<4>},
                    ManyLeavesPath{"BatchAllCores", batchOnThreads<0>},
                    ManyLeavesPath{"OnTheCallingThread", onThisThread},
                    ManyLeavesPath{"LeafSpectraOneByOne", leafSpectraOneByOne}),
    [](const auto& row) { return std::string(row.param.name); });

// A leaf computed from its cells' absorption terms gives compute()'s
// doubles, NaN where it does; and so does a leaf of the same cells at
// another thickness or air space from what the first one kept.
TEST(BatchEngine, LeafFromItsAbsorptionTermsGivesTheSameDoubles) {
    CoefficientSpectra spectra = builtinSpectra();
    std::vector<LeafParameters> leaves = testLeaves();
    std::vector<LeafParameters> thicker = leaves, airier = leaves;
    // Only the thickness changes here, and only the air space in the next loop; the cells stay
    // those of `leaves`, which is what lets one set of absorption terms serve all three cases.
    // Thickness 2 becomes 2.7, so whole numbers of layers turn fractional as well.
    for (LeafParameters& leaf : thicker) leaf.leafThickness += 0.7;
    for (LeafParameters& leaf : airier) leaf.airSpaceDeterminant *= 1.1;
    BatchEngine engine(spectra);
    struct Case {
        const char* name;
        // A reference, so the three vectors must outlive the cases.
        const std::vector<LeafParameters>& leaves;
        std::vector<double> expected;
    };
    Case cases[] = {{"as given", leaves, batchResults(engine, leaves, 0)},
                    {"thicker", thicker, batchResults(engine, thicker, 0)},
                    {"more air space", airier, batchResults(engine, airier, 0)}};
    std::vector<double> a(kSampleCount), results(kBatchValuesPerLeaf);
    BatchEngine::CellLayers layers;
    for (std::size_t k = 0; k < leaves.size(); ++k) {
        engine.cellAbsorptions(leaves[k], a.data());
        for (const Case& c : cases) {
            const LeafParameters& leaf = c.leaves[k];
            // The first case fills `layers` and the other two only read it, so it must stay first
            // in the array; otherwise they would use the layers of the previous leaf, or none at
            // all.
            if (&c == &cases[0])
                engine.computeFromAbsorption(a.data(), leaf.airSpaceDeterminant, leaf.leafThickness,
                                             results.data(), &layers);
            else
                engine.computeFromLayers(layers, leaf.airSpaceDeterminant, leaf.leafThickness,
                                         results.data());
            for (std::size_t v = 0; v < kBatchValuesPerLeaf; ++v)
                ASSERT_TRUE(sameDouble(results[v], c.expected[k * kBatchValuesPerLeaf + v]))
                    << c.name << ", leaf " << k << " value " << v;
        }
    }
}

TEST(BatchEngine, ResultsDoNotDependOnTheThreadCount) {
    CoefficientSpectra spectra = builtinSpectra();
    std::vector<LeafParameters> leaves = testLeaves();
    BatchEngine engine(spectra);
    // One thread against seven: any dependence on how the leaves are shared out would show as a
    // differing double.
    std::vector<double> one = batchResults(engine, leaves, 1);
    std::vector<double> many = batchResults(engine, leaves, 7);
    ASSERT_EQ(one.size(), many.size());
    for (std::size_t k = 0; k < one.size(); ++k)
        ASSERT_TRUE(sameDouble(one[k], many[k])) << k;
}

// Only the calling thread asks, and once it is told to stop no thread begins
// another leaf; a request that never stops changes no result.
TEST(BatchEngine, AStopRequestIsAskedByTheCallerAndStopsEveryThread) {
    CoefficientSpectra spectra = builtinSpectra();
    BatchEngine engine(spectra);
    // A thousand layers a leaf: some milliseconds each, seconds in all.
    std::vector<LeafParameters> slow(4000, with({{&LeafParameters::leafThickness, 1000},
                                                 {&LeafParameters::chlorophyllContent, 0},
                                                 {&LeafParameters::waterContent, 0}}));
    std::vector<double> results(slow.size() * kBatchValuesPerLeaf, -7.0);
    const std::thread::id caller = std::this_thread::get_id();
    // Atomic because an engine that asked from its worker threads would otherwise turn the failure
    // this test looks for into a data race.
    std::atomic<int> asked{0};
    std::atomic<bool> askedElsewhere{false};
    StopRequest stopAtTheThird = [&] {
        if (std::this_thread::get_id() != caller) askedElsewhere = true;
        // Answers false twice and true at the third call; the count checked below also shows that
        // nobody asks again after that.
        return ++asked >= 3;
    };
    EXPECT_FALSE(engine.compute(slow, results.data(), 4, stopAtTheThird));
    EXPECT_EQ(asked.load(), 3);
    EXPECT_FALSE(askedElsewhere.load());
    std::size_t written = 0;
    // The first value stands for the whole leaf; a NaN there would count as written too, since it
    // differs from -7.
    for (std::size_t k = 0; k < slow.size(); ++k)
        written += results[k * kBatchValuesPerLeaf] != -7.0;
    EXPECT_GT(written, 0u);
    // Fewer than 2000 of the 4000 leaves may have been begun. The bound relies on the leaves being
    // slow: with quick ones, the threads could pass half before the third question.
    EXPECT_LT(written, slow.size() / 2);

    std::vector<LeafParameters> leaves = testLeaves();
    std::vector<double> expected = batchResults(engine, leaves, 4);
    std::vector<double> asking(expected.size(), -7.0);
    EXPECT_TRUE(engine.compute(leaves, asking.data(), 4, [] { return false; }));
    for (std::size_t k = 0; k < expected.size(); ++k)
        ASSERT_TRUE(sameDouble(asking[k], expected[k])) << k;
}

TEST(BatchEngine, FloatResultsAreTheDoublesRoundedToNearest) {
    CoefficientSpectra spectra = builtinSpectra();
    std::vector<LeafParameters> leaves = testLeaves();
    BatchEngine engine(spectra);
    std::vector<double> doubles = batchResults(engine, leaves, 3);
    // One element more than the results need, to catch a write past the end.
    std::vector<float> floats(doubles.size() + 1, -7.0f);
    engine.compute(leaves, floats.data(), 3);
    for (std::size_t k = 0; k < doubles.size(); ++k) {
        // Conversion under the default rounding mode rounds to nearest, which is the rule the
        // engine's float output is held to.
        float expected = static_cast<float>(doubles[k]);
        ASSERT_TRUE(floats[k] == expected || (std::isnan(floats[k]) && std::isnan(expected)))
            << "value " << k << ": " << floats[k] << " against " << doubles[k];
    }
    EXPECT_EQ(floats.back(), -7.0f);
}

TEST(BatchEngine, WritesExactlyItsLeavesAndNothingForNone) {
    CoefficientSpectra spectra = builtinSpectra();
    BatchEngine engine(spectra);
    std::vector<LeafParameters> leaves(3);
    // Room for four leaves but only three are passed, so the last block must keep its -7.
    std::vector<double> results(4 * kBatchValuesPerLeaf, -7.0);
    engine.compute(leaves, results.data(), 2);
    // Fails for an untouched -7 and for NaN alike, as NaN compares false with everything.
    for (std::size_t k = 0; k < 3 * kBatchValuesPerLeaf; ++k) ASSERT_GE(results[k], 0) << k;
    for (std::size_t k = 3 * kBatchValuesPerLeaf; k < results.size(); ++k)
        ASSERT_EQ(results[k], -7.0) << k;
    // With no leaves the null output must not be written to; the cast is there because a bare
    // nullptr does not say whether double or float results are meant.
    engine.compute({}, static_cast<double*>(nullptr));
}

}  // namespace
}  // namespace foliara
