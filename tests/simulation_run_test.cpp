/*
 * Runs the simulation into temporary folders and checks the text of the result file, the results
 * kept in memory and the stages, messages and ends the observer records. All but the line-format
 * test go through Simulation, which keeps spectra and results from one run to the next but
 * replaces its observer. That lets the failure tests make a good run first and then show that a
 * refused run left its file or its results alone. The expected stages also fix the order: load,
 * open the result file, then write.
 */
#include "data/simulation_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "data/coefficient_files.h"
#include "tests/test_support.h"

namespace foliara {
namespace {

using namespace testing_support;

struct Simulation {
    CoefficientSpectra spectra;
    LeafSpectra results;
    RecordingObserver observer;
    RunStatus run(const std::string& path, bool builtin = true,
                  const CoefficientPaths& files = {}, const LeafParameters& p = {}) {
        // A new observer each time, so stages, messages and ends describe the latest run alone.
        observer = RecordingObserver{};
        return runSpectralRun(p, path, spectraLoader(builtin, files), spectra, results, observer);
    }
};

TEST(SimulationRun, WritesHeaderAnd421SampleLines) {
    TempDir dir;
    Simulation r;
    ASSERT_EQ(r.run(dir.file("foliara.out")), RunStatus::Completed);
    std::string text = readFile(dir.file("foliara.out"));
    auto rows = lines(text);
    ASSERT_EQ(rows.size(), 422u);
    EXPECT_EQ(rows[0], "W R refl trans");
    EXPECT_EQ(text.back(), '\n');
    double largest = 0;
    int largestSample = 0;
    ASSERT_EQ(r.results.wavelength.size(), static_cast<std::size_t>(kSampleCount));
    for (int i = 0; i < kSampleCount; ++i) {
        // Sample 0 is at 400 and sample 420 at 400 + 5 * 420 = 2500. The pattern allows one digit
        // before the point and no sign, so a NaN or a negative value fails here.
        EXPECT_THAT(rows[i + 1], testing::MatchesRegex(std::to_string(400 + 5 * i) +
                                                        " [0-9]\\.[0-9]{6} [0-9]\\.[0-9]{6} "
                                                        "[0-9]\\.[0-9]{6}"));
        EXPECT_EQ(r.results.wavelength[i], 400 + 5 * i);
        if (r.results.infiniteReflectance[i] > largest) {
            largest = r.results.infiniteReflectance[i];
            largestSample = i;
        }
    }
    // The blanks on both sides keep the last column, which ends the line, from matching.
    char expected[32];
    std::snprintf(expected, sizeof expected, " %f ", largest);
    EXPECT_THAT(rows[largestSample + 1], testing::HasSubstr(expected));
    EXPECT_THAT(r.observer.stages,
                testing::ElementsAre(RunStage::Started, RunStage::ResultFileOpened,
                                     RunStage::HalfWritten, RunStage::AllWritten));
    EXPECT_EQ(r.observer.ends, 1);
    EXPECT_TRUE(r.observer.messages.empty());
}

TEST(SimulationRun, SecondRunOverwritesWithIdenticalText) {
    TempDir dir;
    Simulation r;
    r.run(dir.file("a.out"));
    std::string first = readFile(dir.file("a.out"));
    // Appending instead of replacing would double the text.
    r.run(dir.file("a.out"));
    EXPECT_EQ(readFile(dir.file("a.out")), first);
}

TEST(SimulationRun, LinesUseTheCLocaleFixedNotation) {
    EXPECT_EQ(resultLine(400, {0.1180494, 1.5, -0.0}), "400 0.118049 1.500000 -0.000000\n");
    EXPECT_EQ(resultLine(2500, {NAN, -NAN, INFINITY}), "2500 nan -nan inf\n");
    // The same text as the C library's "%f".
    char printed[64];
    // The first two numbers lie next to a rounding tie in the sixth decimal, where the binary
    // value decides, so the expected text comes from snprintf and not from a literal.
    std::snprintf(printed, sizeof printed, "%d %f %f %f\n", 905, 0.0000005, 0.9999995, 1e6);
    EXPECT_EQ(resultLine(905, {0.0000005, 0.9999995, 1e6}), printed);
}

TEST(SimulationRun, NaNResultsReplaceTheMaximumAndAreWrittenAsTheyCome) {
    TempDir dir;
    Simulation r;
    LeafParameters p;
    p.airSpaceDeterminant = 0.1;  // no real root for part of the near infrared
    // NaN is not a failure: the run completes and still writes a line for each sample.
    ASSERT_EQ(r.run(dir.file("x.out"), true, {}, p), RunStatus::Completed);
    std::string text = readFile(dir.file("x.out"));
    EXPECT_THAT(text, testing::HasSubstr("nan"));
    EXPECT_EQ(lines(text).size(), 422u);
}

TEST(SimulationRun, UnopenableResultFileComputesNothing) {
    TempDir dir;
    Simulation r;
    r.run(dir.file("good.out"));
    LeafSpectra before = r.results;
    std::string missing = dir.file("no/such/folder/foliara.out");
    EXPECT_EQ(r.run(missing), RunStatus::OpenFailed);
    EXPECT_THAT(r.observer.messages, testing::ElementsAre("Could not Open File " + missing));
    // Whole arrays can be compared with == because the default leaf gives no NaN, which would not
    // equal even itself.
    EXPECT_EQ(r.results.reflectance, before.reflectance);
    EXPECT_THAT(r.observer.stages, testing::ElementsAre(RunStage::Started));
    EXPECT_EQ(r.observer.ends, 1);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(SimulationRun, FailedLoadLeavesResultFileAndResultsAsTheyWere) {
    TempDir dir;
    Simulation r;
    std::string out = dir.file("foliara.out");
    r.run(out);
    std::string previous = readFile(out);
    LeafSpectra before = r.results;

    CoefficientPaths files;
    files.pigment = dir.file("absent.dat");
    EXPECT_EQ(r.run(out, false, files), RunStatus::LoadFailed);
    EXPECT_THAT(r.observer.messages,
                testing::ElementsAre("Could not Open File " + files.pigment + ": No such file or directory"));
    // The load comes before the result file is opened, so the earlier text is not truncated.
    EXPECT_EQ(readFile(out), previous);
    EXPECT_EQ(r.results.transmittance, before.transmittance);
    EXPECT_THAT(r.observer.stages, testing::ElementsAre(RunStage::Started));
    EXPECT_EQ(r.observer.ends, 1);
}

TEST(SimulationRun, FileLoadAddsTheAlbinoStage) {
    TempDir dir;
    CoefficientPaths files;
    for (std::string* path : {&files.pigment, &files.water, &files.albino, &files.ligcell,
                              &files.protein}) {
        *path = dir.file(*path);
        // Two numbers are far fewer than the 421 samples, and the run still has to complete.
        writeFile(*path, "0.0001 0.0002\n");
    }
    Simulation r;
    ASSERT_EQ(r.run(dir.file("f.out"), false, files), RunStatus::Completed);
    EXPECT_THAT(r.observer.stages,
                testing::ElementsAre(RunStage::Started, RunStage::MiddleSpectrumRead,
                                     RunStage::ResultFileOpened, RunStage::HalfWritten,
                                     RunStage::AllWritten));
}

}  // namespace
}  // namespace foliara
