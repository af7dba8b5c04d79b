// foliara-cli canopy, run as a user runs it: the table it writes, leaf and
// canopy parameters in one command, the soil from a file, bands, netCDF, and
// the refusals each naming the value.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run_process.h"
#include "model/leaf_parameters.h"
#include "text/number_text.h"

namespace foliara {
namespace {

using namespace testing_support;
using testing::HasSubstr;

// A CSV table: its header's names and its rows of numbers (a text cell, a
// band's name, read as NaN).
struct Table {
    // Kept in the file's order, so names[k] is the heading of cell k in a row.
    std::vector<std::string> names;
    std::vector<std::vector<double>> rows;

    // Searches by name, so tests need not know the order of the columns. The first of two equal
    // names would win.
    std::size_t column(const std::string& name) const {
        for (std::size_t k = 0; k < names.size(); ++k)
            if (names[k] == name) return k;
        // ADD_FAILURE marks the test as failed without leaving the function, which an ASSERT could
        // not do here because a value is returned. The 0 lets the test go on with the first
        // column.
        ADD_FAILURE() << "no column " << name;
        return 0;
    }
    // Both lookups check their range, so a table that is too short ends the test with an exception
    // instead of reading past its end.
    double at(std::size_t row, const std::string& name) const { return rows.at(row).at(column(name)); }
};

// The first line is taken as the header whatever it holds. Empty text gives a table without names
// or rows, which the size checks in the tests catch.
Table tableOf(const std::string& text) {
    Table table;
    std::istringstream in(text);
    std::string line, cell;
    std::getline(in, line);
    std::istringstream header(line);
    while (std::getline(header, cell, ',')) table.names.push_back(cell);
    while (std::getline(in, line)) {
        std::istringstream cells(line);
        std::vector<double> row;
        while (std::getline(cells, cell, ',')) {
            double value = NAN;
            // The result is not looked at on purpose: a text cell is no error here, and it must
            // still take its place in the row or the later columns would shift.
            parseNumber(cell, value);
            row.push_back(value);
        }
        table.rows.push_back(row);
    }
    return table;
}

TEST(CliCanopy, WritesOneRowAWavelengthOfEveryQuantity) {
    TempDir dir;
    ProcessResult result = cli(dir, {"canopy", "--set", "leafAreaIndex=3", "--set", "chlorophyllContent=40"});
    ASSERT_EQ(result.status, 0) << result.err;
    Table table = tableOf(result.out);
    // ElementsAre fixes the order as well as the names, so a new or moved column has to be entered
    // here.
    EXPECT_THAT(table.names, testing::ElementsAre("wavelength", "R", "T", "soil", "rso", "rdo", "rsd", "rdd", "tsd",
                                                  "tdd", "tdo", "rsot", "rdot", "rsdt", "rddt", "rtoc", "albedo",
                                                  "absorptance"));
    // 400 to 2500 nm in steps of 5 makes 421 rows, so row i lies at 400 + 5i nm.
    ASSERT_EQ(table.rows.size(), 421u);
    EXPECT_EQ(table.at(0, "wavelength"), 400);
    EXPECT_EQ(table.at(420, "wavelength"), 2500);
    for (const auto& row : table.rows)
        for (std::size_t k = 1; k < row.size(); ++k) {
            // Reflectances, transmittances and the other fractions lie between 0 and 1. The loop
            // starts at column 1 because column 0 is the wavelength.
            EXPECT_GE(row[k], 0) << table.names[k] << " at " << row[0];
            EXPECT_LE(row[k], 1) << table.names[k] << " at " << row[0];
        }
    // The summary goes to standard error, so the table on standard output can be read by a program
    // without change.
    EXPECT_THAT(result.err, HasSubstr("fCover"));
}

TEST(CliCanopy, TakesLeafAndCanopyParametersInOneCommand) {
    TempDir dir;
    // Gives rtoc at 550 nm for a canopy with these --set options. Row 30 is 400 + 5 * 30 = 550 nm.
    auto rtocAt550 = [&](const std::vector<std::string>& sets) {
        std::vector<std::string> args = {"canopy", "-q"};
        for (const std::string& set : sets) args.insert(args.end(), {"--set", set});
        ProcessResult result = cli(dir, args);
        EXPECT_EQ(result.status, 0) << result.err;
        return tableOf(result.out).at(30, "rtoc");
    };
    double defaults = rtocAt550({});
    // Less chlorophyll: greener, brighter at 550 nm; no leaves: the soil alone.
    EXPECT_GT(rtocAt550({"chlorophyllContent=40"}), defaults);
    // One leaf and one canopy parameter are changed in turn, so both kinds must get through the
    // same --set option.
    EXPECT_NE(rtocAt550({"leafAreaIndex=1"}), defaults);
    ProcessResult bare = cli(dir, {"canopy", "-q", "--set", "leafAreaIndex=0"});
    Table table = tableOf(bare.out);
    // Without leaves nothing stands between soil and view, so the two columns must be equal, not
    // merely near.
    for (std::size_t i = 0; i < table.rows.size(); i += 50) EXPECT_EQ(table.at(i, "rsot"), table.at(i, "soil"));
}

// A soil rising linearly from 0.2 at 350 nm to 0.4 at 2600 nm, measured
// every 75 nm: laid on the grid it is the same line.
double linearSoil(double wavelength) { return 0.2 + 0.2 * (wavelength - 350) / 2250; }

TEST(CliCanopy, ChoosesTheLeafAnglesAndTheHotSpotRule) {
    TempDir dir;
    // Gives rso at 800 nm, row 80, with the view 30 degrees from the zenith and 10 degrees of
    // azimuth from the sun. The options under test are added behind these.
    auto rsoAt800 = [&](const std::vector<std::string>& options) {
        std::vector<std::string> args = {"canopy", "-q", "--set", "viewZenith=30", "--set", "relativeAzimuth=10"};
        args.insert(args.end(), options.begin(), options.end());
        ProcessResult result = cli(dir, args);
        EXPECT_EQ(result.status, 0) << result.err;
        return tableOf(result.out).at(80, "rso");
    };
    double accurate = rsoAt800({});
    // Near the hot spot the published rule is off by more than rounding, less than its known error.
    double twenty = rsoAt800({"--hot-spot-rule", "20-step"});
    // The lower bound shows that the option has an effect at all, the upper one that the two rules
    // still describe the same canopy.
    EXPECT_GT(std::abs(twenty - accurate), 1e-6);
    EXPECT_LT(std::abs(twenty - accurate), 2.5e-3);
    // Naming the accurate rule gives the very number obtained without the option, so it is the
    // default.
    EXPECT_EQ(rsoAt800({"--hot-spot-rule", "accurate"}), accurate);
    // Planophile leaves reflect more toward a view near the zenith than erectophile ones.
    double flat = rsoAt800({"--leaf-angles", "two-parameter", "--set", "leafAngleA=1", "--set", "leafAngleB=0"});
    // With A at 1 or -1 and B at 0, the sum of their sizes is exactly 1, the largest that is
    // accepted; 1.1 is refused further down.
    double upright = rsoAt800({"--leaf-angles", "two-parameter", "--set", "leafAngleA=-1", "--set", "leafAngleB=0"});
    EXPECT_GT(flat, upright);
}

TEST(CliCanopy, StandsOnASoilFromAFileScaledByItsBrightness) {
    TempDir dir;
    std::string soil = "wavelength,reflectance\n";
    // 31 wavelengths from 350 to 2600 nm, reaching past both ends of the 400 to 2500 nm grid. The
    // value at 1475 nm, for example, is 0.3.
    for (int w = 350; w <= 2600; w += 75) soil += std::to_string(w) + "," + shortestText(linearSoil(w)) + "\n";
    writeFile(dir.file("soil.csv"), soil);
    // Leaf area 0 lets the soil show through unchanged, so rsot can be checked along with the soil
    // column.
    ProcessResult result = cli(dir, {"canopy", "-q", "--soil", "soil.csv", "--set", "soilBrightness=0.5",
                                     "--set", "leafAreaIndex=0"});
    ASSERT_EQ(result.status, 0) << result.err;
    Table table = tableOf(result.out);
    for (std::size_t i = 0; i < table.rows.size(); i += 35) {
        double w = table.at(i, "wavelength");
        // The brightness multiplies the soil: at 400 nm the line gives 0.2044, and half of that,
        // 0.1022, is expected. The small tolerance is for rounding when the soil is laid on the
        // grid.
        EXPECT_NEAR(table.at(i, "soil"), 0.5 * linearSoil(w), 1e-14) << w;
        EXPECT_EQ(table.at(i, "rsot"), table.at(i, "soil")) << w;
    }
}

TEST(CliCanopy, WritesBandsAndNetcdf) {
    TempDir dir;
    ProcessResult bands = cli(dir, {"canopy", "-q", "--bands", "sentinel-2a"});
    ASSERT_EQ(bands.status, 0) << bands.err;
    Table table = tableOf(bands.out);
    // In bands, a row is named by its band instead of a wavelength, and there is one row for each
    // of the 13.
    EXPECT_EQ(table.names.front(), "band");
    EXPECT_EQ(table.rows.size(), 13u);
    ProcessResult netcdf = cli(dir, {"canopy", "-q", "-o", "canopy.nc"});
    ASSERT_EQ(netcdf.status, 0) << netcdf.err;
    // The ending .nc is enough to choose netCDF. The letters HDF follow the first byte of the
    // signature.
    EXPECT_EQ(readFile(dir.file("canopy.nc")).substr(1, 3), "HDF");
}

// Used by two sets of tests. For canopy, args are the options after the command; for batch, the
// first entry is the text of the input table and the options follow it.
struct Refusal {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};
// Shows a failed case by its name rather than by the bytes of the structure.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class CliCanopyRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(CliCanopyRefuses, NamingTheValue) {
    TempDir dir;
    std::vector<std::string> args = {"canopy"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    ProcessResult result = cli(dir, args);
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr(GetParam().message));
    // Values are refused before the table is begun, so a program reading the output does not get
    // half of one.
    EXPECT_TRUE(result.out.empty());
}

// --no-range-check lifts the usual ranges but not the limits that are checked apart from them: a
// view at 91 degrees, a leaf area of -1 and a soil brightness of 20 are refused all the same. Leaf
// area 12 is refused by its range, 0 to 10. The sizes of 0.6 and -0.5 add up to 1.1, above the
// limit of 1.
INSTANTIATE_TEST_SUITE_P(
    Refusals, CliCanopyRefuses,
    testing::Values(
        Refusal{"SunAtTheHorizon", {"--set", "solarZenith=90"}, "solarZenith = 90 is not below 90 degrees"},
        Refusal{"ViewBelowIt", {"--set", "viewZenith=91", "--no-range-check"}, "viewZenith = 91 is not below 90"},
        Refusal{"NegativeLeafArea", {"--set", "leafAreaIndex=-1", "--no-range-check"}, "leafAreaIndex = -1 is below 0"},
        Refusal{"LeafAreaOutOfRange", {"--set", "leafAreaIndex=12"}, "leafAreaIndex = 12 is outside its range 0 to 10"},
        Refusal{"LeafAnglesAboveOne",
                {"--leaf-angles", "two-parameter", "--set", "leafAngleA=0.6", "--set", "leafAngleB=-0.5"},
                "|leafAngleA| + |leafAngleB| = 1.1 is above 1"},
        Refusal{"UnknownFamily", {"--leaf-angles", "spherical"}, "\"spherical\" is neither ellipsoidal nor two-parameter"},
        Refusal{"UnknownRule", {"--hot-spot-rule", "fast"}, "\"fast\" is neither accurate nor 20-step"},
        Refusal{"UnknownName", {"--set", "leafAreaIndx=3"}, "a canopy's: leafAreaIndex"},
        Refusal{"NotANumber", {"--set", "hotSpot=wide"}, "\"wide\" is not a number"},
        Refusal{"SoilBrighterThanWhite", {"--set", "soilBrightness=20", "--no-range-check"}, "above 1"}),
    [](const testing::TestParamInfo<Refusal>& param) { return std::string(param.param.name); });

// A lookup table of three canopies, the second like the one `canopy` computes below.
constexpr const char* kCanopies =
    "leafAreaIndex,chlorophyllContent,solarZenith,viewZenith,relativeAzimuth\n"
    "1,200,30,0,0\n"
    "2.5,350,40,20,60\n"
    "0,100,20,10,0\n";

TEST(CliBatchCanopy, WritesEachRowAsCanopyComputesIt) {
    TempDir dir;
    writeFile(dir.file("canopies.csv"), kCanopies);
    ProcessResult batch = cli(dir, {"batch", "--canopy", "-q", "-i", "canopies.csv", "-o", "lut.csv"});
    ASSERT_EQ(batch.status, 0) << batch.err;
    Table lut = tableOf(readFile(dir.file("lut.csv")));
    ASSERT_EQ(lut.rows.size(), 3u);
    // These are the values of the second row of kCanopies, and the two must be changed together.
    ProcessResult one = cli(dir, {"canopy", "-q", "--set", "leafAreaIndex=2.5", "--set", "chlorophyllContent=350",
                                  "--set", "solarZenith=40", "--set", "viewZenith=20", "--set", "relativeAzimuth=60"});
    ASSERT_EQ(one.status, 0) << one.err;
    Table canopy = tableOf(one.out);
    // Eight wavelengths, 300 nm apart, from 400 to 2500. At i = 60 the batch column is rsot_700,
    // and the canopy command has the same value in row 60. Equality is exact, so both commands
    // must compute and write alike.
    for (int i = 0; i < 421; i += 60) {
        std::string w = std::to_string(400 + 5 * i);
        for (const char* q : {"rsot", "rdot", "rsdt", "rddt", "rtoc"})
            EXPECT_EQ(lut.at(1, std::string(q) + "_" + w), canopy.at(i, q)) << q << " at " << w;
    }
    EXPECT_EQ(lut.at(1, "leafAreaIndex"), 2.5);
    EXPECT_EQ(lut.at(1, "chlorophyllContent"), 350);
    // Row 2 is the canopy with leaf area 0, so no ground is covered.
    EXPECT_EQ(lut.at(2, "fCover"), 0);
    // No leaves: the soil under every view.
    EXPECT_EQ(lut.at(2, "rsot_1500"), lut.at(2, "rddt_1500"));
}

TEST(CliBatchCanopy, GivesTheSameTableOnOneThreadAndOnMany) {
    TempDir dir;
    std::string table = "leafAreaIndex,viewZenith,hotSpot\n";
    // Leaf area runs from 0 to 6, the view from 0 to 49 degrees and the hot spot from 0.00 to
    // 0.08, each with its own period, so neighbouring rows differ and bare soil is among them. Row
    // 10 is 3,10,0.01.
    for (int k = 0; k < 300; ++k) table += std::to_string(k % 7) + "," + std::to_string(k % 50) + ",0.0" + std::to_string(k % 9) + "\n";
    writeFile(dir.file("canopies.csv"), table);
    ASSERT_EQ(cli(dir, {"batch", "--canopy", "-q", "--threads", "1", "-i", "canopies.csv", "-o", "one.csv"}).status, 0);
    ASSERT_EQ(cli(dir, {"batch", "--canopy", "-q", "--threads", "4", "-i", "canopies.csv", "-o", "four.csv"}).status, 0);
    // Byte for byte, so neither the values nor the order of the rows may depend on which thread
    // finishes first.
    EXPECT_EQ(readFile(dir.file("one.csv")), readFile(dir.file("four.csv")));
    ASSERT_EQ(cli(dir, {"batch", "--canopy", "-q", "-i", "canopies.csv", "-o", "lut.npy"}).status, 0);
    // 300 canopies, five quantities and 421 wavelengths; the header that holds the shape lies
    // within the first 128 bytes.
    EXPECT_THAT(readFile(dir.file("lut.npy")).substr(0, 128), HasSubstr("(300, 5, 421)"));
}

class CliBatchCanopyRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(CliBatchCanopyRefuses, NamingTheLineAndTheValue) {
    TempDir dir;
    writeFile(dir.file("canopies.csv"), GetParam().args.front());
    std::vector<std::string> args = {"batch", "-i", "canopies.csv", "-o", "lut.csv"};
    // The first entry has gone into the input file, so only those after it are options.
    args.insert(args.end(), GetParam().args.begin() + 1, GetParam().args.end());
    ProcessResult result = cli(dir, args);
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr(GetParam().message));
    // No output stood here before, and a refused table must not leave one.
    EXPECT_FALSE(std::filesystem::exists(dir.file("lut.csv")));
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, CliBatchCanopyRefuses,
    testing::Values(
        Refusal{"SunAtTheHorizon", {"leafAreaIndex,solarZenith\n3,30\n3,90\n", "--canopy", "--no-range-check"},
                "canopies.csv line 3: solarZenith = 90 is not below 90 degrees"},
        Refusal{"OutOfRange", {"leafAreaIndex\n11\n", "--canopy"}, "line 2: leafAreaIndex = 11 is outside its range"},
        Refusal{"UnknownColumn", {"leafAreaIndx\n3\n", "--canopy"}, "or a canopy's: leafAreaIndex"},
        Refusal{"CanopyColumnWithoutCanopy", {"leafAreaIndex\n3\n"}, "unknown field \"leafAreaIndex\""},
        Refusal{"SoilWithoutCanopy", {"chlorophyllContent\n40\n", "--soil", "soil.csv"}, "go with --canopy"}),
    [](const testing::TestParamInfo<Refusal>& param) { return std::string(param.param.name); });

TEST(CliCanopy, RefusesASoilFileOfTooFewWavelengthsNamingIt) {
    TempDir dir;
    // The two rows span the whole grid, so it is their number and not their range that is refused.
    writeFile(dir.file("soil.csv"), "wavelength,reflectance\n350,0.2\n2600,0.4\n");
    ProcessResult result = cli(dir, {"canopy", "--soil", "soil.csv"});
    EXPECT_NE(result.status, 0);
    EXPECT_THAT(result.err, HasSubstr("soil.csv"));
}

// fit --canopy: a canopy the canopy command wrote, its rtoc on the grid as
// a measured spectrum, fitted back; then the refusals.
void writeCanopyMeasurement(const TempDir& dir, const std::vector<std::string>& sets) {
    std::vector<std::string> args = {"canopy", "-o", "canopy.csv", "-q"};
    for (const std::string& set : sets) args.insert(args.end(), {"--set", set});
    // A failed ASSERT leaves this helper but not the test that called it, which then goes on and
    // fails for want of measured.csv.
    ASSERT_EQ(cli(dir, args).status, 0);
    Table canopy = tableOf(readFile(dir.file("canopy.csv")));
    std::string measured = "wavelength,reflectance\n";
    // Keeps just the wavelength and rtoc, so the fit sees what an instrument would give and none
    // of the other columns.
    for (std::size_t r = 0; r < canopy.rows.size(); ++r)
        measured += shortestText(canopy.at(r, "wavelength")) + "," + shortestText(canopy.at(r, "rtoc")) + "\n";
    writeFile(dir.file("measured.csv"), measured);
}

// The angles are held, not fitted. They must be the ones the measurement below was made with, or
// the fit would look for another canopy.
const std::vector<std::string> kGeometry = {"--fix", "solarZenith=35", "--fix", "viewZenith=10", "--fix",
                                            "relativeAzimuth=60"};

TEST(CliCanopyFit, ACanopyComesBackWithItsContentsPerGroundArea) {
    TempDir dir;
    // The leaf area, the two contents and the three angles are set here; the first three are left
    // for the fit to find, and the last three are given to it again through kGeometry.
    writeCanopyMeasurement(dir, {"leafAreaIndex=2.5", "chlorophyllContent=350", "waterContent=150",
                                 "solarZenith=35", "viewZenith=10", "relativeAzimuth=60"});
    std::vector<std::string> args = {"fit", "--canopy", "-m", "measured.csv", "-o", "fits.csv"};
    args.insert(args.end(), kGeometry.begin(), kGeometry.end());
    ProcessResult result = cli(dir, args);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.err, HasSubstr("Fitted 1 canopy into fits.csv"));
    Table fits = tableOf(readFile(dir.file("fits.csv")));
    ASSERT_EQ(fits.rows.size(), 1u);
    EXPECT_NEAR(fits.at(0, "leafAreaIndex"), 2.5, 1e-6);
    EXPECT_NEAR(fits.at(0, "chlorophyllContent"), 350, 1e-4);
    // The content per ground area is leaf area times leaf content: 2.5 * 350 = 875, and for water
    // 2.5 * 150 = 375. The tolerance is wider because the errors of both factors add up, here to
    // about 6e-4 at most.
    EXPECT_NEAR(fits.at(0, "canopyChlorophyllContent"), 875, 1e-3);
    EXPECT_NEAR(fits.at(0, "canopyWaterContent"), 375, 1e-3);
    // A cell that holds no number is NaN in the table and would fail here as well as an infinite
    // one.
    EXPECT_TRUE(std::isfinite(fits.at(0, "leafAreaIndex_se")));
    EXPECT_EQ(fits.at(0, "solarZenith"), 35);

    // Read as rsot, the same spectrum is another canopy.
    args.insert(args.end(), {"--use", "rsot"});
    // The same options with one added, and the same output, so fits.csv now holds the second fit.
    // The first had no --use and found 2.5, which shows that rtoc is the default reading.
    ASSERT_EQ(cli(dir, args).status, 0);
    EXPECT_GT(std::abs(tableOf(readFile(dir.file("fits.csv"))).at(0, "leafAreaIndex") - 2.5), 1e-3);
}

// The args are added to a fit of a good measurement, so the refusal has to come from them.
struct CanopyFitRefusal {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

class CliCanopyFitRefuses : public testing::TestWithParam<CanopyFitRefusal> {};

TEST_P(CliCanopyFitRefuses, NamingTheValueAndLeavingNoTable) {
    TempDir dir;
    writeCanopyMeasurement(dir, {"leafAreaIndex=2"});
    std::vector<std::string> args = {"fit", "-m", "measured.csv", "-o", "fits.csv"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    ProcessResult result = cli(dir, args);
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_THAT(result.err, HasSubstr(GetParam().message));
    EXPECT_FALSE(std::filesystem::exists(dir.file("fits.csv")));
}

// A view of 90 degrees is refused even under the physical bounds, and 4:2 because its lower bound
// is above its upper. soil.csv is not written here either: without --canopy the option is refused
// before the file matters.
INSTANTIATE_TEST_SUITE_P(
    Refusals, CliCanopyFitRefuses,
    testing::Values(
        CanopyFitRefusal{"ViewAtTheHorizon", {"--canopy", "--fix", "viewZenith=90", "--bounds", "physical"},
                         "viewZenith = 90 is not below 90 degrees"},
        CanopyFitRefusal{"BoundsReversed", {"--canopy", "--bounds", "leafAreaIndex=4:2"},
                         "leafAreaIndex's bounds 4 to 2 are reversed"},
        CanopyFitRefusal{"NotAReading", {"--canopy", "--use", "rtc"}, "\"rtc\" is neither rtoc nor rsot"},
        CanopyFitRefusal{"SoilWithoutCanopy", {"--soil", "soil.csv"}, "go with --canopy"}),
    [](const testing::TestParamInfo<CanopyFitRefusal>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace foliara
