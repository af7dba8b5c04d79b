// Calibration of the specific-absorption spectra from leaves of known
// contents: a round trip on simulated leaves, the held entries, the folder it
// writes, and what it refuses.

#include "inversion/calibration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>

#include "data/calibration_leaves.h"
#include "data/coefficient_files.h"
#include "data/coefficient_set.h"
#include "data/coefficient_spectra.h"
#include "model/leaf_optics.h"
#include "test_support.h"

namespace foliara {
namespace {

using testing_support::TempDir;

// Positions in kParameterTable, and equally in MeasuredLeaf::measured: simulatedLeaves() uses one
// index for both.
constexpr std::size_t kChlorophyll = 3, kWater = 4, kLigcell = 5, kNitrogen = 6;

// The built-in spectra with every entry that is not stated bent by a smooth
// factor of up to +-25 %, different for each spectrum.
CoefficientSpectra perturbedTruth(const SpectrumMask& held) {
    CoefficientSpectra truth = builtinSpectra();
    for (std::size_t j = 0; j < kSpectrumCount; ++j) {
        SampleArray& s = truth.*kAbsorbers[j].spectrum;
        // The wave is 2 pi (9 + 2j) samples long, about 57 for the first spectrum and 69 for the
        // second. The factor is 1 at sample 0 and close to 1.25 at sample 14 of the first
        // spectrum. Entries of 0 stay 0.
        for (std::size_t i = 0; i < s.size(); ++i)
            if (!held[j][i]) s[i] *= 1 + 0.25 * std::sin(static_cast<double>(i) / (9.0 + 2.0 * static_cast<double>(j)));
    }
    return truth;
}

// Leaves of random contents and structure simulated with `truth`, with
// noise of 0.002 on R and T; four groups. `parameters`, where given, gets
// each leaf's parameters. `gloss(k)`, where given, is leaf k's surface
// reflectance, added to its R.
std::vector<MeasuredLeaf> simulatedLeaves(const CoefficientSpectra& truth, int count,
                                          std::vector<LeafParameters>* parameters = nullptr,
                                          double (*gloss)(int) = nullptr) {
    std::mt19937 random(17);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    std::normal_distribution<double> noise(0, 0.002);
    std::vector<MeasuredLeaf> leaves;
    for (int k = 0; k < count; ++k) {
        LeafParameters p;
        p.airSpaceDeterminant = uniform(0.02, 0.08);
        p.leafThickness = uniform(1.2, 2.8);
        p.chlorophyllContent = uniform(100, 550);
        p.waterContent = uniform(50, 300);
        p.ligninCelluloseContent = uniform(15, 75);
        p.nitrogenContent = uniform(0.5, 1.9);
        p.albinoAbsorption = uniform(0.5, 4);
        p.baselineAbsorption = uniform(0.0005, 0.003);
        LeafSpectra simulated = computeLeafSpectra(p, truth);
        MeasuredLeaf leaf;
        leaf.spectrum.source = "leaf" + std::to_string(k);
        leaf.group = "group" + std::to_string(k % 4);
        for (auto* series : {&leaf.spectrum.reflectance, &leaf.spectrum.transmittance}) {
            series->present = true;
            series->sigma.fill(std::nan(""));
        }
        for (int i = 0; i < kSampleCount; ++i) {
            leaf.spectrum.reflectance.value[i] = simulated.reflectance[i] + (gloss ? gloss(k) : 0) + noise(random);
            leaf.spectrum.transmittance.value[i] = simulated.transmittance[i] + noise(random);
        }
        for (std::size_t c : {kChlorophyll, kWater, kLigcell, kNitrogen}) leaf.measured[c] = p.*kParameterTable[c].member;
        leaves.push_back(std::move(leaf));
        if (parameters) parameters->push_back(p);
    }
    return leaves;
}

// The mask must be the one given to perturbedTruth(). An entry that was bent but is held could not
// be recovered, because calibrate() has to keep it at its starting value.
CalibrationSettings quickSettings(const SpectrumMask& held) {
    CalibrationSettings settings;
    settings.held = held;
    settings.smoothness = 1e-4;
    settings.folds = 2;
    return settings;
}

TEST(Calibration, RecoversSpectraOfSimulatedLeavesAndKeepsTheStatedEntries) {
    const SpectrumMask held = statedEntryMask();
    const CoefficientSpectra truth = perturbedTruth(held);
    const std::vector<MeasuredLeaf> leaves = simulatedLeaves(truth, 24);
    CalibrationSettings settings = quickSettings(held);
    settings.maximumRounds = 20;
    settings.freeSpectra.fill(true);  // the albino spectrum too, held by default
    const CalibrationResult result = calibrate(leaves, builtinSpectra(), settings);

    // The entries whose absorption a leaf's spectrum can see: those that
    // give at least a fifth of a typical leaf's absorption at their sample.
    // There the calibration must come within 8 % of the truth (median) and
    // 30 % (each); the built-in tables are off by up to 25 %, 16 % in the
    // median. The albino spectrum is the loosest: its weight is estimated
    // per leaf.
    const LeafParameters typical{40, 0.05, 2, 325, 175, 45, 1.2, 2.25, 0.00175};
    int checked = 0;
    for (std::size_t j = 0; j < kSpectrumCount; ++j) {
        const SampleArray& got = result.spectra.*kAbsorbers[j].spectrum;
        const SampleArray& want = truth.*kAbsorbers[j].spectrum;
        const SampleArray& start = builtinSpectra().*kAbsorbers[j].spectrum;
        std::vector<double> errors;
        for (int i = 0; i < kSampleCount; ++i) {
            auto k = static_cast<std::size_t>(i);
            if (held[j][k]) {
                EXPECT_EQ(got[k], start[k]) << "stated entry of spectrum " << j << " at " << wavelengthOf(i) << " nm";
                continue;
            }
            double part = typical.*kAbsorbers[j].weight * want[k];
            double total = typical.baselineAbsorption;
            for (const Absorber& a : kAbsorbers) total += typical.*a.weight * (truth.*a.spectrum)[k];
            if (part < 0.2 * total) continue;
            errors.push_back(std::abs(got[k] / want[k] - 1));
        }
        if (errors.empty()) continue;  // albino: outweighed by the pigments wherever it absorbs
        ++checked;
        std::sort(errors.begin(), errors.end());
        EXPECT_LT(errors[errors.size() / 2], 0.08) << "spectrum " << j;
        EXPECT_LT(errors.back(), 0.30) << "spectrum " << j;
    }
    EXPECT_EQ(checked, 4);
    EXPECT_NEAR(result.cellDiameter, 40, 2);
    EXPECT_TRUE(result.diameterEstimated);
    double before = 0, after = 0;
    for (const CalibratedLeaf& leaf : result.leaves) before += leaf.rmseReflectanceBefore, after += leaf.rmseReflectanceAfter;
    EXPECT_LT(after, 0.5 * before);
    ASSERT_TRUE(result.modelError.present);
    EXPECT_GT(result.modelError.reflectance[300], 0);
}

TEST(Calibration, KeepsTheAlbinoSpectrumUnlessAsked) {
    const SpectrumMask held = statedEntryMask();
    const std::vector<MeasuredLeaf> leaves = simulatedLeaves(perturbedTruth(held), 12);
    CalibrationSettings settings = quickSettings(held);
    settings.maximumRounds = 3;
    const CalibrationResult result = calibrate(leaves, builtinSpectra(), settings);
    EXPECT_TRUE(result.spectra.albino == builtinSpectra().albino);
    EXPECT_FALSE(result.spectra.pigment == builtinSpectra().pigment);
}

TEST(Calibration, GivesTheSameBitsOnOneThreadAndOnMany) {
    const SpectrumMask held = statedEntryMask();
    const std::vector<MeasuredLeaf> leaves = simulatedLeaves(perturbedTruth(held), 12);
    CalibrationSettings settings = quickSettings(held);
    // Three rounds need not converge; it is enough that both runs take the same steps.
    settings.maximumRounds = 3;
    settings.threads = 1;
    CalibrationResult one = calibrate(leaves, builtinSpectra(), settings);
    settings.threads = 4;
    CalibrationResult many = calibrate(leaves, builtinSpectra(), settings);
    // Equality is exact here and below. Floating-point sums depend on the order of their terms, so
    // the result must not depend on which thread finishes first.
    EXPECT_TRUE(one.spectra == many.spectra);
    EXPECT_EQ(one.cellDiameter, many.cellDiameter);
    EXPECT_TRUE(one.modelError == many.modelError);
}

// The structure prior is learned from the leaves' own structure: leaves
// simulated with the built-in spectra, which the calibration then has no
// cause to move, fitted with their contents held, give back the spread of
// air space, thickness, albino and baseline they were drawn with. Each
// fit's error is small beside that spread (noise 0.002), so the mean must
// lie within a twentieth of a standard deviation of the drawn leaves', each
// variance within 10 % of theirs and each correlation within 0.1 (the fits
// come within a few tenths of these); a prior from the fits' starts, or one
// that mixed the terms up, misses by far more. Written with the set, it
// reads back as it was.
TEST(Calibration, LearnsTheStructurePriorFromTheLeavesSpread) {
    std::vector<LeafParameters> drawn;
    const std::vector<MeasuredLeaf> leaves = simulatedLeaves(builtinSpectra(), 24, &drawn);
    CalibrationSettings settings = quickSettings(statedEntryMask());
    settings.maximumRounds = 2;
    settings.priorWeight = 0.5;
    const CalibrationResult result = calibrate(leaves, builtinSpectra(), settings);
    ASSERT_TRUE(result.prior.present);
    EXPECT_EQ(result.prior.weight, 0.5);

    constexpr std::size_t m = kStructureTermCount;
    std::array<double, m> mean{};
    std::array<double, m * m> covariance{};
    const auto n = static_cast<double>(drawn.size());
    auto term = [&](const LeafParameters& p, std::size_t t) {
        return structureTermValue(kStructureTerms[t], p.*kStructureTerms[t].member);
    };
    for (const LeafParameters& p : drawn)
        for (std::size_t t = 0; t < m; ++t) mean[t] += term(p, t) / n;
    for (const LeafParameters& p : drawn)
        for (std::size_t a = 0; a < m; ++a)
            for (std::size_t b = 0; b < m; ++b)
                covariance[a * m + b] += (term(p, a) - mean[a]) * (term(p, b) - mean[b]) / (n - 1);
    auto correlation = [&](const auto& c, std::size_t a, std::size_t b) {
        return c[a * m + b] / std::sqrt(c[a * m + a] * c[b * m + b]);
    };
    for (std::size_t a = 0; a < m; ++a) {
        const std::string name(kStructureTerms[a].name);
        EXPECT_NEAR(result.prior.mean[a], mean[a], 0.05 * std::sqrt(covariance[a * m + a])) << name;
        EXPECT_NEAR(result.prior.covariance[a * m + a] / covariance[a * m + a], 1, 0.1) << name;
        for (std::size_t b = 0; b < a; ++b)
            EXPECT_NEAR(correlation(result.prior.covariance, a, b), correlation(covariance, a, b), 0.1)
                << name << " with " << kStructureTerms[b].name;
    }

    TempDir dir;
    ASSERT_FALSE(writeCoefficientSet(dir.path().string(), result.spectra,
                                     {result.cellDiameter, result.modelError, result.prior})
                     .has_value());
    EXPECT_EQ(readSetCalibration(dir.path().string()).prior, result.prior);
}

// Leaves with a surface reflectance of their own (0 to 0.04) on top of the
// model's R: the calibration estimates each leaf's with its structure, as
// a fit does, and so comes back to the spectra the leaves were made with
// (the built-in ones, which it has no cause to move); held at 0, the
// spectra and the structure take the gloss up and the leaves fit worse.
TEST(Calibration, EstimatesEachLeafsSurfaceReflectance) {
    const auto gloss = [](int k) { return 0.01 * (k % 5); };
    std::vector<LeafParameters> drawn;
    const std::vector<MeasuredLeaf> leaves = simulatedLeaves(builtinSpectra(), 16, &drawn, gloss);
    CalibrationSettings settings = quickSettings(statedEntryMask());
    settings.maximumRounds = 4;
    const CalibrationResult free = calibrate(leaves, builtinSpectra(), settings);
    settings.surface = {false, 0};
    const CalibrationResult none = calibrate(leaves, builtinSpectra(), settings);
    double freeMisfit = 0, noneMisfit = 0;
    for (std::size_t l = 0; l < leaves.size(); ++l) {
        EXPECT_NEAR(free.leaves[l].surfaceReflectance, gloss(static_cast<int>(l)), 0.002) << leaves[l].spectrum.source;
        EXPECT_EQ(none.leaves[l].surfaceReflectance, 0);
        EXPECT_NEAR(free.leaves[l].parameters.leafThickness, drawn[l].leafThickness, 0.1) << leaves[l].spectrum.source;
        freeMisfit += free.leaves[l].rmseReflectanceAfter;
        noneMisfit += none.leaves[l].rmseReflectanceAfter;
    }
    EXPECT_LT(freeMisfit, 0.5 * noneMisfit);
    // The noise alone: 0.002 on every sample.
    EXPECT_LT(freeMisfit / static_cast<double>(leaves.size()), 0.0025);
}

TEST(Calibration, RefusesWhatCannotBeCalibrated) {
    const SpectrumMask held = statedEntryMask();
    const std::vector<MeasuredLeaf> leaves = simulatedLeaves(builtinSpectra(), 8);
    struct Case {
        const char* what;
        std::vector<MeasuredLeaf> leaves;
        const char* message;
    };
    std::vector<MeasuredLeaf> noContent = leaves;
    noContent[2].measured.fill(std::nan(""));
    std::vector<MeasuredLeaf> oneGroup = leaves;
    for (MeasuredLeaf& leaf : oneGroup) leaf.group = "same";
    const Case cases[] = {
        {"no leaf", {}, "no leaf to calibrate"},
        {"a leaf without contents", noContent, "leaf2: no content measured"},
        {"fewer leaves than free coefficients", {leaves.begin(), leaves.begin() + 3},
         "3 leaves cannot determine 3 free coefficients at 1280 nm"},
        {"a single group", oneGroup, "at least two groups"},
    };
    for (const Case& c : cases) {
        try {
            calibrate(c.leaves, builtinSpectra(), quickSettings(held));
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const CalibrationError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

TEST(CoefficientSet, WrittenFilesReadBackAsTheyWere) {
    TempDir dir;
    CoefficientSpectra spectra = perturbedTruth(statedEntryMask());
    SetCalibration calibration;
    calibration.cellDiameter = 37.25;
    calibration.modelError.present = true;
    for (int i = 0; i < kSampleCount; ++i) {
        calibration.modelError.reflectance[static_cast<std::size_t>(i)] = 0.01 + 1e-5 * i;
        calibration.modelError.transmittance[static_cast<std::size_t>(i)] = 0.02 / (1 + i);
    }
    calibration.modelError.correlationReflectance = 61.5;
    calibration.modelError.correlationTransmittance = 102;
    calibration.prior = calibratedSet().calibration.prior;
    calibration.physicalBounds = true;
    ASSERT_FALSE(writeCoefficientSet(dir.path().string(), spectra, calibration).has_value());

    CoefficientSpectra loaded;
    testing_support::RecordingObserver observer;
    ASSERT_TRUE(loadCoefficientFiles(coefficientPathsIn(dir.path().string()), loaded, observer));
    EXPECT_TRUE(loaded == spectra);
    SetCalibration read = readSetCalibration(dir.path().string());
    EXPECT_EQ(read.cellDiameter, calibration.cellDiameter);
    EXPECT_TRUE(read.modelError == calibration.modelError);
    EXPECT_EQ(read.prior, calibration.prior);
    EXPECT_TRUE(read.physicalBounds);
}

TEST(CalibrationLeaves, RefusalsNameTheFileAndTheColumn) {
    TempDir dir;
    {
        std::ofstream a(dir.file("a.csv"));
        a << "wavelength_nm,reflectance,transmittance\n";
        for (int nm = 400; nm <= 2500; nm += 100) a << nm << ",0.1,0.1\n";  // enough wavelengths to fit
    }
    struct Case {
        const char* what;
        const char* table;
        const char* message;
    };
    const Case cases[] = {
        {"a missing content column", "file,species,chlorophyll_mg_m2,water_g_m2,nitrogen_g_m2\na.csv,x,1,2,3\n",
         "contents.csv: no column \"dry_matter_g_m2\" (ligninCelluloseContent)"},
        {"a missing file column", "name,species,chlorophyll_mg_m2,water_g_m2,dry_matter_g_m2,nitrogen_g_m2\n",
         "contents.csv: no column \"file\""},
        {"a leaf with no content",
         "file,species,chlorophyll_mg_m2,water_g_m2,dry_matter_g_m2,nitrogen_g_m2\na.csv,x,,,,\n",
         "contents.csv line 2 (a.csv): no content measured: the columns chlorophyll_mg_m2, water_g_m2, "
         "dry_matter_g_m2, nitrogen_g_m2 are all empty"},
        {"a cell that is no number",
         "file,species,chlorophyll_mg_m2,water_g_m2,dry_matter_g_m2,nitrogen_g_m2\na.csv,x,1,wet,3,4\n",
         "contents.csv line 2, column water_g_m2: \"wet\" is not a content"},
        {"a spectrum that is not there",
         "file,species,chlorophyll_mg_m2,water_g_m2,dry_matter_g_m2,nitrogen_g_m2\nb.csv,x,1,2,3,4\n", "b.csv"},
    };
    for (const Case& c : cases) {
        std::ofstream(dir.file("contents.csv")) << c.table;
        try {
            readCalibrationLeaves(dir.file("contents.csv"), {}, ContentsTableOptions{});
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const CalibrationLeavesError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
    std::ofstream(dir.file("contents.csv"))
        << "file,species,chlorophyll_mg_m2,water_g_m2,dry_matter_g_m2,nitrogen_g_m2\na.csv,\"Acer, L.\",250,,40,\n";
    std::vector<MeasuredLeaf> leaves = readCalibrationLeaves(dir.file("contents.csv"), {}, ContentsTableOptions{});
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(leaves[0].group, "Acer, L.");
    EXPECT_EQ(leaves[0].measured[kChlorophyll], 250);
    EXPECT_TRUE(std::isnan(leaves[0].measured[kWater]));
    EXPECT_EQ(leaves[0].measured[kLigcell], 40);
}

}  // namespace
}  // namespace foliara
