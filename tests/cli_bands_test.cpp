// foliara-cli in bands, run as a user runs it: batch, run and fit with
// --bands and --fwhm, and a sensor's values fitted back.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "data/coefficient_spectra.h"
#include "data/tables/shipped_sensors.h"
#include "model/batch_engine.h"
#include "tests/run_process.h"

namespace foliara {
namespace {

using namespace testing_support;
using testing::HasSubstr;

// Splits at commas alone, with no quoting. An empty field in the middle is kept, but a comma at
// the end adds none: "a,,b" gives three fields and "a,b," two.
std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
    return fields;
}

// The batch's band values are the band set's of the grid batch's doubles,
// under the bands' names; the grid batch itself is what it was.
TEST(CliBands, BatchWritesEachQuantityInTheSensorsBands) {
    TempDir dir;
    // The second row, 50 and 300, is the leaf computed again below; the values set on leaf must
    // follow it.
    writeFile(dir.file("leaves.csv"), "chlorophyllContent,waterContent\n300,150\n50,300\n");
    ASSERT_EQ(cli(dir, {"batch", "-i", "leaves.csv", "-o", "s2.csv", "--bands", "sentinel-2a"}).status, 0);
    auto rows = lines(readFile(dir.file("s2.csv")));
    ASSERT_EQ(rows.size(), 3u);
    auto header = cells(rows[0]);
    // Nine parameters come first, then Rinf, R and T with 13 bands each, 48 columns in all. Band b
    // of quantity q is in column 9 + q * 13 + b.
    ASSERT_EQ(header.size(), 9u + 3 * 13);
    EXPECT_EQ(header[9], "Rinf_B1");
    // The R block starts at 9 + 13 = 22, and 3 more is its fourth band, so column 25 is R_B4.
    EXPECT_EQ(header[9 + 13 + 3], "R_B4");
    EXPECT_EQ(header.back(), "T_B12");
    BandSet s2 = shippedBandSet(*findShippedSensor("sentinel-2a"));
    BatchEngine engine(builtinSpectra());
    LeafParameters leaf;
    leaf.chlorophyllContent = 50;
    leaf.waterContent = 300;
    // The engine's values for one leaf lie quantity after quantity, kSampleCount doubles each, so
    // the loop below hands the band set a pointer to the start of quantity q.
    std::vector<double> grid(kBatchValuesPerLeaf);
    engine.compute({&leaf, 1}, grid.data(), 1);
    auto second = cells(rows[2]);
    // The comparison is exact: the band value in the CSV must read back as the very double that
    // the band set gives. A file written with fewer digits would fail here.
    for (std::size_t q = 0; q < 3; ++q)
        for (std::size_t b = 0; b < s2.size(); ++b)
            EXPECT_EQ(std::stod(second[9 + q * 13 + b]), s2.value(b, grid.data() + q * kSampleCount))
                << header[9 + q * 13 + b];
}

TEST(CliBands, RunWritesTheBandTableBesideTheResultFileWhichFitReadsBack) {
    TempDir dir;
    // Only waterContent is set, so the made measurement differs from a default leaf in that one
    // value, which the fit below has to find again.
    ProcessResult run = cli(dir, {"run", "-o", "leaf.out", "--bands", "sentinel-2a", "--set", "waterContent=180"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The grid of 400 to 2500 nm in steps of 5 has 421 wavelengths, and the file has one line
    // more. --bands must not change that count, since the band values go to a file of their own.
    EXPECT_EQ(lines(readFile(dir.file("leaf.out"))).size(), 422u) << "the result file as it always is";
    auto table = lines(readFile(dir.file("leaf.out.bands.csv")));
    ASSERT_EQ(table.size(), 14u);
    EXPECT_EQ(table[0], "band,wavelength,fwhm,Rinf,R,T");
    // Row 0 is the header, so row k is the k-th band, and B4 stands in row 4.
    EXPECT_THAT(table[4], testing::StartsWith("B4,664.62,30.61,"));
    ProcessResult fit = cli(dir, {"fit", "-m", "leaf.out.bands.csv", "--bands", "sentinel-2a", "--free",
                                  "leafThickness,chlorophyllContent,waterContent"});
    ASSERT_EQ(fit.status, 0) << fit.err;
    auto fits = lines(fit.out);
    ASSERT_EQ(fits.size(), 2u);
    auto header = cells(fits[0]), row = cells(fits[1]);
    // Finds a cell by its column's name, so the test does not depend on the order of the columns.
    // The name must be one of the header's.
    auto column = [&](const std::string& name) {
        return row[static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin())];
    };
    EXPECT_EQ(column("status"), "converged");
    // 13 bands in R and T make 26. The table's Rinf column adds no samples, or there would be 39.
    EXPECT_EQ(column("samples"), "26");
    EXPECT_NEAR(std::stod(column("waterContent")), 180, 1e-3);
}

// A surface-reflectance product names its bands, not their wavelengths, in
// its own order and spelling ("B04"); with the sensor those rows are the
// bands the wavelength-keyed table holds, and the fit is the same.
TEST(CliBands, ATableKeyedByBandNameFitsAsTheTableKeyedByWavelength) {
    TempDir dir;
    ASSERT_EQ(cli(dir, {"run", "-o", "leaf.out", "--bands", "sentinel-2a", "--set", "waterContent=180"}).status, 0);
    auto table = lines(readFile(dir.file("leaf.out.bands.csv")));
    ASSERT_EQ(table.size(), 14u) << "B1 to B12 without B10, and B10: every band of the sensor";
    std::string byName = "band;R;T\n";
    // Stops at 1 because row 0 is the header, which also keeps the unsigned counter from going
    // below zero.
    for (std::size_t k = table.size() - 1; k >= 1; --k) {  // backwards: any order is taken
        auto row = cells(table[k]);
        // A name of two characters gets a zero, B4 becoming B04, while a longer one such as B12
        // stays as it is.
        std::string name = row[0].size() == 2 ? "B0" + row[0].substr(1) : row[0];
        // Cells 4 and 5 are R and T. Wavelength, width and Rinf are left out, so the name alone
        // can tell which band a row is.
        byName += name + ";" + row[4] + ";" + row[5] + "\n";
    }
    writeFile(dir.file("named.csv"), byName);
    const std::vector<std::string> fit = {"fit", "--bands", "sentinel-2a", "--free", "leafThickness,waterContent"};
    auto fitOf = [&](const std::string& file) {
        std::vector<std::string> args = fit;
        // The file goes in right after the subcommand, so the two fits differ in nothing but the
        // table they read.
        args.insert(args.begin() + 1, {"-m", file});
        ProcessResult r = cli(dir, args);
        EXPECT_EQ(r.status, 0) << r.err;
        auto fits = lines(r.out);
        // Any other number of lines gives an empty row, which the size check below reports before
        // a cell is read.
        return fits.size() == 2 ? cells(fits[1]) : std::vector<std::string>{};
    };
    auto named = fitOf("named.csv"), byWavelength = fitOf("leaf.out.bands.csv");
    ASSERT_EQ(named.size(), byWavelength.size());
    // Two failed fits would both give empty rows of equal size; this check stops the test before
    // the iterators and index below are used.
    ASSERT_GT(named.size(), 3u);
    // Column 0 names the measured file and so differs. The rest is compared as text, so the two
    // fits must agree to the last digit written.
    EXPECT_EQ(std::vector(named.begin() + 1, named.end()), std::vector(byWavelength.begin() + 1, byWavelength.end()));
    EXPECT_EQ(named[2], "26") << "13 bands in R and T";
    ProcessResult plot = cli(dir, {"plot", "-o", "bands.png", "--measured", "named.csv", "--bands", "sentinel-2a"});
    ASSERT_EQ(plot.status, 0) << plot.err;
    // The first byte of a PNG signature is not a letter; the three after it spell PNG.
    EXPECT_EQ(readFile(dir.file("bands.png")).substr(1, 3), "PNG");
}

// Ten-odd bands of R cannot determine eight parameters: the command says
// which it cannot, and which to hold; holding those, as it says, fits.
TEST(CliBands, AFitThatIsNotIdentifiableSaysWhichParametersToHold) {
    TempDir dir;
    ASSERT_EQ(cli(dir, {"run", "-o", "leaf.out", "--bands", "sentinel-2a"}).status, 0);
    ProcessResult r = cli(dir, {"fit", "-m", "leaf.out.bands.csv", "--bands", "sentinel-2a", "--use", "R", "--json",
                                "fit.json", "-o", "fits.csv"});
    // A fit that cannot be identified still ends with status 0: the finding goes to standard error
    // and into the JSON file, not into the exit status.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("foliara-cli fit: leaf.out.bands.csv: not identifiable: its 13 measured values "
                                 "cannot determine "));
    std::smatch fixes;
    // The group catches the whole list of --fix options up to the closing parenthesis, for the
    // loop below to take apart.
    ASSERT_TRUE(std::regex_search(r.err, fixes, std::regex(R"(\((--fix [^)]*)\) to determine the others)")))
        << r.err;
    EXPECT_THAT(readFile(dir.file("fit.json")), HasSubstr("\"hold_to_identify\": [\""));
    std::vector<std::string> again = {"fit", "-m", "leaf.out.bands.csv", "--bands", "sentinel-2a", "--use", "R"};
    // The run above had no --set, so the defaults are the leaf's true values, and holding
    // parameters at them agrees with the measurement.
    const LeafParameters defaults;
    std::string held = fixes[1];
    // Takes one --fix NAME=VALUE off the front in each turn. The matches point into held, so the
    // body has to use fix before the last clause replaces held with what follows the match.
    for (std::smatch fix; std::regex_search(held, fix, std::regex(R"(--fix (\w+)=VALUE)")); held = fix.suffix()) {
        const ParameterInfo* info = findParameter(fix[1].str());
        ASSERT_NE(info, nullptr) << fix[1];
        again.insert(again.end(), {"--fix", fix[1].str() + "=" + std::to_string(defaults.*info->member)});
    }
    ProcessResult fitted = cli(dir, again);
    ASSERT_EQ(fitted.status, 0) << fitted.err;
    // The same 13 values are fitted as before; what has changed is the number of free parameters.
    EXPECT_THAT(fitted.out, HasSubstr("leaf.out.bands.csv,converged,13,"));
    EXPECT_THAT(fitted.err, testing::Not(HasSubstr("not identifiable")));
}

TEST(CliBands, RefusalsNameTheBandsFileAndLine) {
    TempDir dir;
    writeFile(dir.file("srf.csv"), "wavelength_nm,B1\n500,0.5\n501,x\n");
    writeFile(dir.file("m.csv"), "nm,R\n1000,0.1\n");
    writeFile(dir.file("b13.csv"), "band,R\nB4,0.1\nB13,0.2\n");
    // B4 and b04 name one band, as neither case nor a leading zero counts, so the second row
    // repeats the first.
    writeFile(dir.file("twice.csv"), "band,R\nB4,0.1\nb04,0.2\n");
    writeFile(dir.file("coastal.csv"), "nm,R\n443,0.05\n");
    struct Case {
        std::vector<std::string> args;
        // The exit status is 1 for a band set name that is not found, and 2 for options or table
        // contents that are refused.
        int status;
        std::string message;
    };
    const Case cases[] = {
        {{"bands", "srf.csv"}, 2, "foliara-cli bands: srf.csv line 3, column B1: \"x\" is not a number"},
        {{"bands", "nope"}, 1, "\"nope\" is neither a shipped sensor (sentinel-2a"},
        {{"fit", "-m", "m.csv", "--bands", "landsat-8"}, 2, "m.csv line 2: 1000 nm is no band centre of landsat-8"},
        {{"fit", "-m", "m.csv", "--fwhm", "10", "--bands", "landsat-8"}, 2, "--fwhm and --bands cannot be combined"},
        {{"fit", "-m", "m.csv"}, 2, "m.csv: 1 measured wavelength inside 400 to 2500 nm: too sparse"},
        {{"run", "-o", "-", "--bands", "modis"}, 2, "--bands writes beside a result file"},
        {{"plot", "-o", "p.png", "--measured", "b13.csv"}, 2,
         "b13.csv line 1: the rows are named by band, which needs the sensor or band set they are of (--bands "
         "SENSOR)"},
        {{"plot", "-o", "p.png", "--bands", "nope"}, 1, "\"nope\" is neither a shipped sensor (sentinel-2a"},
        {{"fit", "-m", "b13.csv"}, 2, "b13.csv line 1: the rows are named by band, which needs the sensor"},
        {{"fit", "-m", "b13.csv", "--bands", "landsat-8"}, 2,
         "b13.csv line 3, column band: \"B13\" is no band of landsat-8 (B1, B2, B3, B4, B5, B6, B7, B8, B9)"},
        {{"fit", "-m", "twice.csv", "--bands", "landsat-8"}, 2, "band B4 of landsat-8 is given twice (also on line 2)"},
        {{"fit", "-m", "coastal.csv", "--bands", "sentinel-2c"}, 2,
         "443 nm is no band centre of sentinel-2c (each row's wavelength must lie within half a FWHM of its band's "
         "centre); B1, B9 and B10 of sentinel-2c are not shipped: give their responses in a file"},
    };
    // The cases share one directory and the files written above, so a new case can use any of
    // them. The message need only be a part of what is printed.
    for (const Case& c : cases) {
        ProcessResult r = cli(dir, c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.message));
    }
}

}  // namespace
}  // namespace foliara
