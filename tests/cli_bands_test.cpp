// foliara-cli in bands, run as a user runs it: batch, run and fit with
// --bands and --fwhm, and a sensor's values fitted back.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "data/coefficient_spectra.h"
#include "data/tables/shipped_sensors.h"
#include "model/batch_engine.h"
#include "tests/run_process.h"

namespace foliara {
namespace {

using namespace testing_support;
using testing::HasSubstr;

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
    writeFile(dir.file("leaves.csv"), "chlorophyllContent,waterContent\n300,150\n50,300\n");
    ASSERT_EQ(cli(dir, {"batch", "-i", "leaves.csv", "-o", "s2.csv", "--bands", "sentinel-2a"}).status, 0);
    auto rows = lines(readFile(dir.file("s2.csv")));
    ASSERT_EQ(rows.size(), 3u);
    auto header = cells(rows[0]);
    ASSERT_EQ(header.size(), 9u + 3 * 10);
    EXPECT_EQ(header[9], "Rinf_B2");
    EXPECT_EQ(header[9 + 10 + 2], "R_B4");
    EXPECT_EQ(header.back(), "T_B12");
    BandSet s2 = shippedBandSet(*findShippedSensor("sentinel-2a"));
    BatchEngine engine(builtinSpectra());
    LeafParameters leaf;
    leaf.chlorophyllContent = 50;
    leaf.waterContent = 300;
    std::vector<double> grid(kBatchValuesPerLeaf);
    engine.compute({&leaf, 1}, grid.data(), 1);
    auto second = cells(rows[2]);
    for (std::size_t q = 0; q < 3; ++q)
        for (std::size_t b = 0; b < s2.size(); ++b)
            EXPECT_EQ(std::stod(second[9 + q * 10 + b]), s2.value(b, grid.data() + q * kSampleCount))
                << header[9 + q * 10 + b];
}

TEST(CliBands, RunWritesTheBandTableBesideTheResultFileWhichFitReadsBack) {
    TempDir dir;
    ProcessResult run = cli(dir, {"run", "-o", "leaf.out", "--bands", "sentinel-2a", "--set", "waterContent=180"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lines(readFile(dir.file("leaf.out"))).size(), 422u) << "the result file as it always is";
    auto table = lines(readFile(dir.file("leaf.out.bands.csv")));
    ASSERT_EQ(table.size(), 11u);
    EXPECT_EQ(table[0], "band,wavelength,fwhm,Rinf,R,T");
    EXPECT_THAT(table[3], testing::StartsWith("B4,664.62,30.61,"));
    ProcessResult fit = cli(dir, {"fit", "-m", "leaf.out.bands.csv", "--bands", "sentinel-2a", "--free",
                                  "leafThickness,chlorophyllContent,waterContent"});
    ASSERT_EQ(fit.status, 0) << fit.err;
    auto fits = lines(fit.out);
    ASSERT_EQ(fits.size(), 2u);
    auto header = cells(fits[0]), row = cells(fits[1]);
    auto column = [&](const std::string& name) {
        return row[static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin())];
    };
    EXPECT_EQ(column("status"), "converged");
    EXPECT_EQ(column("samples"), "20");
    EXPECT_NEAR(std::stod(column("waterContent")), 180, 1e-3);
}

TEST(CliBands, RefusalsNameTheBandsFileAndLine) {
    TempDir dir;
    writeFile(dir.file("srf.csv"), "wavelength_nm,B1\n500,0.5\n501,x\n");
    writeFile(dir.file("m.csv"), "nm,R\n1000,0.1\n");
    struct Case {
        std::vector<std::string> args;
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
    };
    for (const Case& c : cases) {
        ProcessResult r = cli(dir, c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.message));
    }
}

}  // namespace
}  // namespace foliara
