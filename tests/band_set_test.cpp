// Band sets: their weights built four ways against weights worked out by
// hand, the grid's very doubles, and each shipped sensor's Gaussian bands
// against the agency's full response in ../shared/sensors.

#include "model/band_set.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <sstream>

#include "data/band_set_file.h"
#include "data/coefficient_spectra.h"
#include "data/tables/shipped_sensors.h"
#include "model/batch_engine.h"
#include "model/leaf_optics.h"

namespace foliara {
namespace {

using ::testing::HasSubstr;

BandSet parsed(const std::string& text, const std::string& name = "bands.csv") {
    std::istringstream stream(text);
    return parseBandSetFile(stream, name);
}

std::string refusal(const std::string& text, const std::string& name = "bands.csv") {
    try {
        parsed(text, name);
    } catch (const BandSetFileError& error) {
        return std::string(error.what());
    }
    return "accepted";
}

void expectWeights(const Band& band, int first, const std::vector<double>& weights, double tolerance = 1e-14) {
    ASSERT_EQ(band.first, first) << band.name;
    ASSERT_EQ(band.weights.size(), weights.size()) << band.name;
    for (std::size_t k = 0; k < weights.size(); ++k) EXPECT_NEAR(band.weights[k], weights[k], tolerance) << band.name << " " << k;
}

// Worked out by hand: a flat response 1 over 401..409 nm meets the hat of
// 400 nm over 401..405 (integral 1.6), of 405 nm over 401..409 (4.8) and of
// 410 nm over 405..409 (1.6), of 8 in all; a ramp lambda - 401 over the same
// rows gives 32/15, 96/5 and 32/3 of 32.
TEST(BandSet, TabulatedResponseIntegratesAgainstTheHatsOfTheGrid) {
    BandSet set = parsed("wavelength_nm,flat,ramp\n401,1,0\n409,1,8\n", "user.csv");
    EXPECT_EQ(set.shape, BandShape::Tabulated);
    EXPECT_EQ(set.source, "user.csv");
    ASSERT_EQ(set.size(), 2u);
    expectWeights(set.bands[0], 0, {0.2, 0.6, 0.2});
    expectWeights(set.bands[1], 0, {1.0 / 15, 0.6, 1.0 / 3});
    EXPECT_NEAR(set.bands[0].centerNm, 405, 1e-12);
    EXPECT_NEAR(set.bands[1].centerNm, 400 * (1.0 / 15) + 405 * 0.6 + 410 * (1.0 / 3), 1e-12);
    EXPECT_NEAR(set.bands[0].fwhmNm, 8, 1e-12);
}

// A Gaussian's weights against the integral of its response times each hat
// by a midpoint sum at 1/1000 nm, which shares nothing with the closed form.
std::vector<double> bruteGaussianWeights(double c, double fwhm, int first, int last) {
    std::vector<double> w(static_cast<std::size_t>(last - first + 1), 0.0);
    double s = fwhm / (2 * std::sqrt(2 * std::numbers::ln2)), total = 0;
    for (double x = 400 + 0.0005; x < 2500; x += 0.001) {
        double r = std::exp(-0.5 * (x - c) * (x - c) / (s * s));
        int j = static_cast<int>((x - 400) / 5);
        double t = (x - 400 - 5 * j) / 5;
        if (j >= first && j <= last) w[static_cast<std::size_t>(j - first)] += r * (1 - t);
        if (j + 1 >= first && j + 1 <= last) w[static_cast<std::size_t>(j + 1 - first)] += r * t;
        total += r;
    }
    for (double& v : w) v /= total;
    return w;
}

TEST(BandSet, GaussianCentresFromACsvAndFromEnviHeadersInBothUnits) {
    BandSet csv = parsed("band,center_nm,fwhm_nm\n1,1002.5,10\n2,1500,20\n");
    std::string hdr = "ENVI\nsamples = 10\nwavelength units = %s\nwavelength = {\n %s, %s }\nfwhm = { %s, %s }\n";
    auto header = [&](const char* units, const char* a, const char* b, const char* fa, const char* fb) {
        char text[256];
        std::snprintf(text, sizeof text, hdr.c_str(), units, a, b, fa, fb);
        return std::string(text);
    };
    BandSet micrometres = parsed(header("Micrometers", "1.0025", "1.5", "0.01", "0.02"), "cube.hdr");
    BandSet nanometres = parsed(header("Nanometers", "1002.5", "1500", "10", "20"), "cube.hdr");
    ASSERT_EQ(csv.size(), 2u);
    EXPECT_EQ(csv.shape, BandShape::Gaussian);
    for (const BandSet* set : {&micrometres, &nanometres}) {
        ASSERT_EQ(set->size(), 2u);
        for (std::size_t b = 0; b < 2; ++b) {
            EXPECT_EQ(set->bands[b].name, csv.bands[b].name);
            EXPECT_NEAR(set->bands[b].centerNm, csv.bands[b].centerNm, 1e-9);
            ASSERT_EQ(set->bands[b].first, csv.bands[b].first);
            ASSERT_EQ(set->bands[b].weights.size(), csv.bands[b].weights.size());
            for (std::size_t k = 0; k < csv.bands[b].weights.size(); ++k)
                EXPECT_NEAR(set->bands[b].weights[k], csv.bands[b].weights[k], 1e-12);
        }
    }
    for (const Band& band : csv.bands) {
        std::vector<double> brute = bruteGaussianWeights(band.centerNm, band.fwhmNm, band.first,
                                                         band.first + static_cast<int>(band.weights.size()) - 1);
        double sum = 0;
        for (std::size_t k = 0; k < brute.size(); ++k) {
            EXPECT_NEAR(band.weights[k], brute[k], 1e-8) << band.name << " " << k;
            sum += band.weights[k];
        }
        EXPECT_NEAR(sum, 1, 1e-15);
    }
}

TEST(BandSet, PointSamplesAreTheLinearInterpolationOfTheGrid) {
    const std::vector<double> nm{402, 405, 2497.5, 2500, 399};
    BandSet set = pointBandSet(nm, "table.csv");
    ASSERT_EQ(set.size(), 4u);
    expectWeights(set.bands[0], 0, {0.6, 0.4});
    expectWeights(set.bands[1], 1, {1.0});
    expectWeights(set.bands[2], 419, {0.5, 0.5});
    expectWeights(set.bands[3], 420, {1.0});
    EXPECT_EQ(set.bands[2].name, "2497.5");
    ASSERT_EQ(set.refused.size(), 1u);
    EXPECT_THAT(set.refused[0].reason, HasSubstr("399 nm lies outside 400 to 2500 nm"));
    // An ENVI header without widths gives the same.
    BandSet envi = parsed("ENVI\nwavelength units = Nanometers\nwavelength = {402, 405}\n", "x.hdr");
    ASSERT_EQ(envi.shape, BandShape::PointSamples);
    expectWeights(envi.bands[0], 0, {0.6, 0.4});
}

TEST(BandSet, TheGridGivesTheVeryDoubles) {
    BatchEngine engine(builtinSpectra());
    std::vector<double> results(kBatchValuesPerLeaf);
    LeafParameters leaf;
    engine.compute({&leaf, 1}, results.data(), 1);
    BandSet grid = gridBandSet();
    EXPECT_TRUE(grid.isIdentity());
    EXPECT_EQ(grid.bands[1].name, "405");
    std::vector<double> bands(grid.size());
    for (int q = 0; q < kBatchQuantities; ++q) {
        grid.apply(results.data() + q * kSampleCount, bands.data());
        for (int i = 0; i < kSampleCount; ++i)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(bands[static_cast<std::size_t>(i)]),
                      std::bit_cast<std::uint64_t>(results[static_cast<std::size_t>(q * kSampleCount + i)]));
    }
    EXPECT_FALSE(pointBandSet(std::vector<double>{400, 405}, "x").isIdentity());
}

// The grid cannot say more of a band narrower than its step than the linear
// interpolation of the samples around it, which such a band tends to: on a
// sample, its neighbours keep sigma sqrt(2 / pi) / 10 of it, half a percent
// at 0.2 nm.
TEST(BandSet, ABandNarrowerThanTheGridStepTendsToLinearInterpolation) {
    BandSet narrow = gaussianBandSet(std::vector<BandCentre>{{"n", 1002, 0.5}}, "x");
    expectWeights(narrow.bands[0], 120, {0.6, 0.4});
    BandSet onSample = gaussianBandSet(std::vector<BandCentre>{{"n", 1000, 0.2}}, "x");
    double side = 0.2 / (2 * std::sqrt(2 * std::numbers::ln2)) * std::sqrt(2 / std::numbers::pi) / 10;
    expectWeights(onSample.bands[0], 119, {side, 1 - 2 * side, side}, 1e-12);
    EXPECT_THROW(gaussianBandSet(std::vector<BandCentre>{{"n", 1000, 0}}, "x"), BandSetError);
}

TEST(BandSet, RefusalsNameTheFileTheLineAndTheBand) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"cell", "wavelength_nm,B2,B4\n500,0.1,0.2\n501,0.1,abc\n",
         "bands.csv line 3, column B4: \"abc\" is not a number"},
        {"order", "wavelength_nm,B2\n500,0.1\n500,0.1\n", "bands.csv line 3: the wavelength \"500\" does not follow"},
        {"cells", "wavelength_nm,B2\n500,0.1,3\n", "bands.csv line 2: 3 cells where the header has 2"},
        {"negative", "wavelength_nm,B2\n500,1\n501,-0.5\n", "bands.csv: band B2: the response -0.5 at 501 nm is negative"},
        {"fwhm", "band,center_nm,fwhm_nm\nB1,500,0\n", "bands.csv: band B1: the FWHM must be a positive number of nm"},
        {"twice", "band,center_nm,fwhm_nm\nB1,500,10\nB1,600,10\n", "bands.csv: band B1 is given twice"},
        {"centre", "band,center_nm,fwhm_nm\nB1,5x0,10\n", "bands.csv line 2, column center_nm: \"5x0\" is not a number"},
        {"units", "ENVI\nwavelength units = furlongs\nwavelength = {1}\n", "bands.csv line 2: wavelength units \"furlongs\""},
        {"count", "ENVI\nwavelength = {400, 500}\nfwhm = {10}\n", "bands.csv line 3: 1 fwhm values for 2 wavelengths"},
        {"list", "ENVI\nwavelength = {400,\n 5oo}\n", "bands.csv line 2, wavelength: \"5oo\" is not a number"},
        {"outside", "band,center_nm,fwhm_nm\nB1,2495,20\n", "bands.csv: no band is left: band B1 has 27.8 % of its response outside"},
        {"kind", "lambda,x\n1,2\n", "bands.csv line 1: neither a response table"},
        {"empty", "", "bands.csv: empty"},
    };
    for (const Case& c : cases) EXPECT_THAT(refusal(c.text), HasSubstr(c.message)) << c.name;
}

TEST(BandSet, ABandMostlyOutsideTheGridIsLeftOutAndNamed) {
    BandSet set = parsed("wavelength_nm,in,out\n2400,1,0\n2490,1,0\n2495,0,1\n2600,0,1\n");
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set.bands[0].name, "in");
    ASSERT_EQ(set.refused.size(), 1u);
    EXPECT_EQ(set.refused[0].name, "out");
    EXPECT_THAT(set.refused[0].reason, HasSubstr("band out has 93 % of its response outside 400 to 2500 nm"));
}

TEST(BandSet, ANameThatIsNeitherSensorNorFileListsTheSensors) {
    try {
        readBandSet("sentinel-3");
        FAIL();
    } catch (const BandSetFileError& error) {
        EXPECT_THAT(std::string(error.what()), HasSubstr("\"sentinel-3\" is neither a shipped sensor (sentinel-2a, sentinel-2b"));
        EXPECT_EQ(error.kind(), foliara::ErrorKind::File);
    }
}

// ---- shipped sensors against the agencies' responses -----------------------

const std::filesystem::path kSensorData = FOLIARA_SHARED_DIR "/sensors";

struct SensorFile {
    const char* sensor;
    const char* file;
};
constexpr SensorFile kSensorFiles[] = {
    {"sentinel-2a", "sentinel-2a-msi.csv"}, {"sentinel-2b", "sentinel-2b-msi.csv"},
    {"sentinel-2c", "sentinel-2c-msi.csv"}, {"landsat-7", "landsat-7-etm.csv"},
    {"landsat-8", "landsat-8-oli.csv"},     {"landsat-9", "landsat-9-oli2.csv"},
    {"modis", "modis-terra.csv"},
};
static_assert(std::size(kSensorFiles) == kShippedSensorCount);

// Per band: how far the Gaussian's weights lie from the full response's
// (half the sum of their absolute differences: 0 for the same band, 1 for
// bands that do not overlap), the centres' difference, and the difference of
// the band values of the default leaf's reflectance and transmittance.
TEST(ShippedSensors, GaussianBandsStayCloseToTheAgenciesFullResponses) {
    if (!std::filesystem::exists(kSensorData)) GTEST_SKIP() << "no shared sensor data beside the repository";
    BatchEngine engine(builtinSpectra());
    std::vector<double> leaf(kBatchValuesPerLeaf);
    LeafParameters parameters;
    engine.compute({&parameters, 1}, leaf.data(), 1);
    std::printf("%-12s %-4s %9s %8s %9s %9s\n", "sensor", "band", "distance", "dcentre", "dR", "dT");
    for (const SensorFile& entry : kSensorFiles) {
        const ShippedSensor* sensor = findShippedSensor(entry.sensor);
        ASSERT_NE(sensor, nullptr);
        BandSet gaussian = shippedBandSet(*sensor);
        BandSet full = readBandSet((kSensorData / entry.file).string());
        EXPECT_TRUE(full.refused.empty()) << entry.sensor;
        EXPECT_EQ(gaussian.size() + gaussian.refused.size(), sensor->bands.size());
        std::vector<std::string> publishedOnly;
        for (const Band& g : gaussian.bands) {
            std::size_t b = full.find(g.name);
            if (b == full.size()) {  // shipped from the agency's table of centres and widths alone
                publishedOnly.push_back(g.name);
                continue;
            }
            std::vector<double> wg(kSampleCount, 0.0), wf(kSampleCount, 0.0);
            for (std::size_t k = 0; k < g.weights.size(); ++k) wg[g.first + k] = g.weights[k];
            const Band& f = full.bands[b];
            for (std::size_t k = 0; k < f.weights.size(); ++k) wf[f.first + k] = f.weights[k];
            double distance = 0;
            for (int i = 0; i < kSampleCount; ++i) distance += std::abs(wg[i] - wf[i]) / 2;
            double dR = gaussian.value(&g - gaussian.bands.data(), leaf.data() + kSampleCount) -
                        full.value(b, leaf.data() + kSampleCount);
            double dT = gaussian.value(&g - gaussian.bands.data(), leaf.data() + 2 * kSampleCount) -
                        full.value(b, leaf.data() + 2 * kSampleCount);
            std::printf("%-12s %-4s %9.3f %8.2f %9.5f %9.5f\n", entry.sensor, g.name.c_str(), distance,
                        g.centerNm - f.centerNm, dR, dT);
            // The published centres are the responses' weighted means, which
            // the weights keep wherever the response lies inside the grid.
            // A Gaussian is not the flat top of a broad band: its values
            // differ from the full response's by up to 0.015 (Landsat's red
            // and panchromatic bands, MODIS B13).
            EXPECT_NEAR(g.centerNm, f.centerNm, 0.05) << entry.sensor << " " << g.name;
            EXPECT_LT(distance, 0.35) << entry.sensor << " " << g.name;
            EXPECT_LT(std::abs(dR), 0.02) << entry.sensor << " " << g.name;
            EXPECT_LT(std::abs(dT), 0.02) << entry.sensor << " " << g.name;
        }
        for (const RefusedBand& refused : gaussian.refused)
            std::printf("%-12s %-4s refused as a Gaussian: %s\n", entry.sensor, refused.name.c_str(),
                        refused.reason.c_str());
        // Sentinel-2's responses lack its coastal, water-vapour and cirrus
        // bands; the 2A and 2B ones come from the published table.
        const bool published = std::string_view(entry.sensor) == "sentinel-2a" ||
                               std::string_view(entry.sensor) == "sentinel-2b";
        const std::vector<std::string> expected =
            published ? std::vector<std::string>{"B1", "B9", "B10"} : std::vector<std::string>{};
        EXPECT_EQ(publishedOnly, expected) << entry.sensor;
    }
}

}  // namespace
}  // namespace foliara
