/*
 * Checks the reader of white-space separated coefficients on in-memory streams, then the loader
 * that fills five spectra from files in a temporary folder. The stream tests compare the count,
 * the slots and the exact wording of a refusal. The loader tests start from the built-in spectra
 * and keep a copy of them, so a spectrum that was replaced can be told from one the loader never
 * reached. A recording observer collects the messages, statuses and stages that the loader reports
 * on its way.
 */
#include "data/coefficient_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "data/coefficient_file.h"
#include "data/coefficient_spectra.h"
#include "model/leaf_parameters.h"
#include "tests/test_support.h"

namespace foliara {
namespace {

using namespace testing_support;
using testing::ElementsAre;

// Number k is first + k * step, so a test can work out what a slot must hold: with the defaults,
// slot 299 is 1e-5 + 299 * 1e-7 = 3.99e-5. Line ends follow numbers 0, 7, 14 and so on, and spaces
// follow the others, so the text mixes both separators.
std::string numbers(int count, double first = 1e-5, double step = 1e-7) {
    std::string text;
    for (int k = 0; k < count; ++k) text += shortestText(first + k * step) + (k % 7 ? " " : "\n");
    return text;
}

TEST(CoefficientFile, ReadsNumbersInAnyWhiteSpaceArrangement) {
    CoefficientSlots spectrum{};
    // The 9 marks slots the reader did not touch. Six numbers go into slots 0 to 5, and the 9
    // expected in slot 6 shows that nothing was written after them.
    spectrum.fill(9);
    // Covers a tab, a blank line, a plus sign, a capital E and a missing leading zero. 1e999 is
    // too large for a double and is accepted as infinity, not refused.
    std::istringstream in(" 0.000163\t9.58e-05\n\n+1.5E-3 -2 .5 1e999");  // no line end at the end
    CoefficientRead read = readCoefficientFile(in, spectrum);
    ASSERT_TRUE(read.ok) << read.reason;
    EXPECT_EQ(read.count, 6);
    EXPECT_THAT(std::vector<double>(spectrum.begin(), spectrum.begin() + 7),
                ElementsAre(0.000163, 9.58e-05, 1.5e-3, -2, 0.5, HUGE_VAL, 9));
}

// Needed beside the count constructor of std::string, which repeats a single character only; the
// escape "\\x00" is four.
std::string repeated(const std::string& text, int times) {
    std::string result;
    for (int k = 0; k < times; ++k) result += text;
    return result;
}

struct BadFile {
    const char* name;
    std::string text;
    std::string reason;
};
// googletest finds this overload by argument type, so a failing case is reported by its short name
// instead of as the bytes of the struct.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class RefusedFile : public testing::TestWithParam<BadFile> {};

TEST_P(RefusedFile, EndsWithAReasonAndNeverWritesPastTheLastSlot) {
    CoefficientSlots spectrum{};
    std::istringstream in(GetParam().text);
    CoefficientRead read = readCoefficientFile(in, spectrum);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.reason, GetParam().reason);
    EXPECT_LE(read.count, kCoefficientFileCapacity);
}

// Numbers in a reason count from 1, and at most 40 bytes of a bad word are quoted, counted before
// escaping: 40 zero bytes become 160 characters. The text with control bytes is built with its
// length, 11, because it contains a zero byte that would otherwise end it. 2 << 20 is 2097152
// spaces, twice the limit of 1048576 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedFile,
    testing::Values(BadFile{"StrayWord", "0.1 0.2 abc 0.4", "number 3, \"abc\", is not a number"},
                    BadFile{"DecimalComma", "0,5", "number 1, \"0,5\", is not a number"},
                    BadFile{"TrailingLetters", "1.0e-5x", "number 1, \"1.0e-5x\", is not a number"},
                    BadFile{"TooMany", numbers(501), "more than 500 numbers"},
                    // As from /dev/zero: refused at the first overrun, not read whole.
                    BadFile{"NoWhiteSpace", std::string(100000, '\0'),
                            "number 1, \"" + repeated("\\x00", 40) +
                                "\"..., is longer than 256 characters"},
                    BadFile{"MoreBytesThanAnyCoefficientFile", std::string(2 << 20, ' '),
                            "more than 1048576 bytes, more than any coefficient file holds"},
                    BadFile{"ControlBytesAreQuotedEscaped", std::string("0.1 \x1b[2J\a\0x", 11),
                            "number 2, \"\\x1b[2J\\x07\\x00x\", is not a number"},
                    BadFile{"LongWordIsCut", std::string(50, 'z'),
                            "number 1, \"" + std::string(40, 'z') + "\"..., is not a number"}),
    [](const auto& row) { return std::string(row.param.name); });

// The other side of the TooMany case: 500 numbers fill slots 0 to 499, and one more is refused.
TEST(CoefficientFile, AcceptsExactly500Numbers) {
    CoefficientSlots spectrum{};
    std::istringstream in(numbers(500));
    CoefficientRead read = readCoefficientFile(in, spectrum);
    EXPECT_TRUE(read.ok);
    EXPECT_EQ(read.count, 500);
    EXPECT_NEAR(spectrum[499], 1e-5 + 499 * 1e-7, 1e-12);
}

class LoadFixture : public testing::Test {
protected:
    void SetUp() override {
        // Each path starts as its default file name and is replaced by that name inside the
        // temporary folder, so the tests never touch files of the working directory.
        for (std::string* path : {&paths.pigment, &paths.water, &paths.albino, &paths.ligcell,
                                  &paths.protein}) {
            *path = dir.file(*path);
            writeFile(*path, numbers(421));
        }
        loadBuiltinSpectra(spectra);
        // The reference copy is taken before any load, since the tests pass spectra to the loader,
        // which overwrites it.
        builtin = spectra;
    }
    TempDir dir;
    CoefficientPaths paths;
    CoefficientSpectra spectra, builtin;
    RecordingObserver observer;
};

TEST_F(LoadFixture, FullFilesFillEverySlotAndPigmentEndsAt1000nm) {
    ASSERT_TRUE(loadCoefficientFiles(paths, spectra, observer));
    EXPECT_NEAR(spectra.pigment[119], 1e-5 + 119 * 1e-7, 1e-12);
    // The pigment file holds 421 numbers like the others, yet only the first 120 are used; the
    // rest of the spectrum must be zero.
    for (int i = 120; i < kSampleCount; ++i) EXPECT_EQ(spectra.pigment[i], 0) << i;
    for (const SampleArray* s : {&spectra.water, &spectra.albino, &spectra.ligcell, &spectra.protein})
        EXPECT_NEAR((*s)[420], 1e-5 + 420 * 1e-7, 1e-12);
    EXPECT_THAT(observer.statuses,
                ElementsAre("Reading water absorption coefficients...",
                            "Reading trace element absorption coefficients...",
                            "Reading cellulose and lignin absorption coefficients...",
                            "Reading protein absorption coefficients..."));
    EXPECT_THAT(observer.stages, ElementsAre(RunStage::MiddleSpectrumRead));
}

TEST_F(LoadFixture, ShortFilesClearTheirWholeSpectrum) {
    writeFile(paths.water, numbers(300));
    writeFile(paths.albino, numbers(121));
    writeFile(paths.ligcell, "");
    ASSERT_TRUE(loadCoefficientFiles(paths, spectra, observer));
    // Results depend on this run's inputs only: no built-in value survives.
    EXPECT_NEAR(spectra.water[299], 1e-5 + 299 * 1e-7, 1e-12);
    // The 300 numbers fill slots 0 to 299. The later slots held built-in values before the load
    // and must now be zero.
    for (int i = 300; i < kSampleCount; ++i) EXPECT_EQ(spectra.water[i], 0) << i;
    for (int i = 121; i < kSampleCount; ++i) EXPECT_EQ(spectra.albino[i], 0) << i;
    for (int i = 0; i < kSampleCount; ++i) EXPECT_EQ(spectra.ligcell[i], 0) << i;
}

TEST_F(LoadFixture, MissingFileStopsLoadingWithItsPath) {
    // Every file, water included, names the path that was tried, and the
    // spectra not reached keep their contents.
    for (std::string CoefficientPaths::*member :
         {&CoefficientPaths::pigment, &CoefficientPaths::water, &CoefficientPaths::albino,
          &CoefficientPaths::ligcell, &CoefficientPaths::protein}) {
        CoefficientPaths p = paths;
        p.*member = dir.file("elsewhere/missing.dat");
        CoefficientSpectra s = builtin;
        RecordingObserver o;
        EXPECT_FALSE(loadCoefficientFiles(p, s, o));
        EXPECT_THAT(o.messages,
                    ElementsAre("Could not Open File " + p.*member + ": No such file or directory"));
        // Protein is the last spectrum the loader announces, so a failure at any of the five files
        // must leave it as it was.
        EXPECT_EQ(s.protein, builtin.protein);
    }
}

// Water is read before albino, so it is already replaced when the load fails, and a failed load
// can leave the spectra partly changed.
TEST_F(LoadFixture, MissingAlbinoFileGivesNoProgressStep) {
    std::filesystem::remove(paths.albino);
    EXPECT_FALSE(loadCoefficientFiles(paths, spectra, observer));
    EXPECT_TRUE(observer.stages.empty());
    EXPECT_EQ(spectra.albino, builtin.albino);
    EXPECT_NE(spectra.water, builtin.water);
}

TEST_F(LoadFixture, UnreadableFileIsReportedAndLeavesItsSpectrum) {
    // A folder stands for an unreadable file wherever permissions do not bind (root).
    std::string unreadable = dir.file("locked.dat");
    if (runningAsRoot()) {
        std::filesystem::create_directory(unreadable);
    } else {
        // The file is written first, because once the permissions are gone this user could not
        // open it either.
        writeFile(unreadable, numbers(421));
        std::filesystem::permissions(unreadable, std::filesystem::perms::none);
    }
    paths.ligcell = unreadable;
    EXPECT_FALSE(loadCoefficientFiles(paths, spectra, observer));
    EXPECT_THAT(observer.messages,
                ElementsAre("Could not Open File " + unreadable +
                            (runningAsRoot() ? ": Is a directory" : ": Permission denied")));
    EXPECT_EQ(spectra.ligcell, builtin.ligcell);
}

TEST_F(LoadFixture, BadWordRefusesTheFileWithItsPathAndReason) {
    // Ten good numbers come first, so the bad word is number 11. The protein spectrum stays as it
    // was, which shows that numbers read before the error do not reach it.
    writeFile(paths.protein, numbers(10) + " 0.001x\n");
    EXPECT_FALSE(loadCoefficientFiles(paths, spectra, observer));
    EXPECT_THAT(observer.messages,
                ElementsAre("Could not Read File " + paths.protein +
                            ": number 11, \"0.001x\", is not a number"));
    EXPECT_EQ(spectra.protein, builtin.protein);
}

TEST(BuiltinSpectra, OverwriteEverythingAFileLoadLeft) {
    CoefficientSpectra spectra;
    for (SampleArray* s : {&spectra.pigment, &spectra.water, &spectra.albino, &spectra.ligcell,
                           &spectra.protein})
        s->fill(0.5);
    // The fill with 0.5 makes a slot that the built-in tables skipped visible: the pigment slots
    // from 72 and the albino slots from 99 must come out as zero.
    loadBuiltinSpectra(spectra);
    CoefficientSpectra again = spectra;
    loadBuiltinSpectra(again);
    EXPECT_EQ(again.water, spectra.water);
    EXPECT_EQ(spectra.water[420], 0.000264);
    EXPECT_EQ(spectra.ligcell[420], 0.00015);
    EXPECT_EQ(spectra.protein[420], 0.001832);
    for (int i = 72; i < kSampleCount; ++i) EXPECT_EQ(spectra.pigment[i], 0) << i;
    for (int i = 99; i < kSampleCount; ++i) EXPECT_EQ(spectra.albino[i], 0) << i;
}

}  // namespace
}  // namespace foliara
