// A cube's metadata read as a band set: where the centres and widths come
// from, their units, bad bands and bands outside the model's range.

#include "data/raster_bands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace foliara {
namespace {

using testing::HasSubstr;

// A cube of `count` bands with these whole-image items and, where given,
// each band's own wavelength, fwhm and unit.
RasterInfo cubeOf(std::size_t count, std::vector<std::pair<std::string, std::string>> items,
                  std::vector<RasterBand> bands = {}) {
    RasterInfo info;
    info.path = "cube.img";
    info.bands = bands.empty() ? std::vector<RasterBand>(count) : bands;
    info.metadata = std::move(items);
    return info;
}

struct BandsCase {
    const char* name;
    RasterInfo cube;
    std::vector<double> centres;           // nm, of the bands kept
    std::vector<std::size_t> rasterBands;  // the cube's band each reads
    BandShape shape;
    std::size_t leftOut;
};
void PrintTo(const BandsCase& c, std::ostream* os) { *os << c.name; }

class CubeBandsOf : public testing::TestWithParam<BandsCase> {};

TEST_P(CubeBandsOf, ReadsCentresWidthsAndUnits) {
    const BandsCase& c = GetParam();
    CubeBands bands = cubeBands(c.cube, "--bands");
    std::vector<double> centres;
    for (const Band& band : bands.set->bands) centres.push_back(band.centerNm);
    EXPECT_THAT(centres, testing::Pointwise(testing::DoubleNear(1e-9), c.centres));
    EXPECT_EQ(bands.rasterBand, c.rasterBands);
    EXPECT_EQ(bands.set->shape, c.shape);
    EXPECT_EQ(bands.leftOut, c.leftOut);
}

INSTANTIATE_TEST_SUITE_P(
    Cubes, CubeBandsOf,
    testing::Values(BandsCase{"EnviMicrometres",
                              cubeOf(3, {{"wavelength", "0.5, 0.6,\n 0.7"},
                                         {"fwhm", "0.01, 0.01, 0.01"},
                                         {"wavelength_units", "Micrometers"}}),
                              {500, 600, 700},
                              {0, 1, 2},
                              BandShape::Gaussian,
                              0},
                    BandsCase{"NoUnitBelow100IsMicrometres",
                              cubeOf(2, {{"wavelength", "0.5, 0.6"}, {"fwhm", "0.01, 0.01"}}),
                              {500, 600},
                              {0, 1},
                              BandShape::Gaussian,
                              0},
                    BandsCase{"NoUnitAbove100IsNanometres",
                              cubeOf(2, {{"wavelength", "500, 600"}, {"fwhm", "10, 10"}}),
                              {500, 600},
                              {0, 1},
                              BandShape::Gaussian,
                              0},
                    BandsCase{"BadBandsLeftOut",
                              cubeOf(3, {{"wavelength", "500, 600, 700"},
                                         {"fwhm", "10, 10, 10"},
                                         {"bbl", "1, 0, 1"}}),
                              {500, 700},
                              {0, 2},
                              BandShape::Gaussian,
                              1},
                    BandsCase{"EachBandsOwnItems",
                              cubeOf(2, {},
                                     {RasterBand{"", "", "550", "8", "nm", false},
                                      RasterBand{"", "", "650", "8", "nm", false}}),
                              {550, 650},
                              {0, 1},
                              BandShape::Gaussian,
                              0},
                    BandsCase{"BandOutsideTheModelLeftOut",
                              cubeOf(3, {{"wavelength", "380, 500, 600"}, {"fwhm", "10, 10, 10"}}),
                              {500, 600},
                              {1, 2},
                              BandShape::Gaussian,
                              1},
                    BandsCase{"WithoutWidthsPointSamples",
                              cubeOf(3, {{"wavelength", "390, 500, 600"}}),
                              {500, 600},
                              {1, 2},
                              BandShape::PointSamples,
                              1}),
    [](const auto& row) { return std::string(row.param.name); });

struct RefusedCase {
    const char* name;
    RasterInfo cube;
    const char* words;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class CubeBandsRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(CubeBandsRefused, NamesTheCubeAndWhy) {
    try {
        cubeBands(GetParam().cube, "--bands");
        FAIL() << "accepted";
    } catch (const RasterBandsError& e) {
        EXPECT_THAT(e.what(), HasSubstr("cube.img"));
        EXPECT_THAT(e.what(), HasSubstr(GetParam().words));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cubes, CubeBandsRefused,
    testing::Values(RefusedCase{"NoWavelengths", cubeOf(3, {}), "give --bands SENSOR|FILE"},
                    RefusedCase{"UnitNoLength",
                                cubeOf(2, {{"wavelength", "1, 2"}, {"wavelength_units", "Index"}}),
                                "\"Index\", which is no length"},
                    RefusedCase{"NotANumber", cubeOf(2, {{"wavelength", "500, x"}}),
                                "band 2's wavelength \"x\""},
                    RefusedCase{"SomeWithoutWidth",
                                cubeOf(2, {{"wavelength", "500, 600"}, {"fwhm", "10"}}),
                                "band 2 has no FWHM"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(CubeBandsOfASet, NeedsOneCubeBandABand) {
    const BandCentre centres[] = {{"B1", 500, 10}, {"B2", 600, 10}};
    const BandSet set = gaussianBandSet(centres, "two-band");
    EXPECT_EQ(cubeBandsOf(cubeOf(2, {}), set).rasterBand, (std::vector<std::size_t>{0, 1}));
    EXPECT_THROW(cubeBandsOf(cubeOf(3, {}), set), RasterBandsError);
}

}  // namespace
}  // namespace foliara
