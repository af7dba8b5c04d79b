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
    // An empty list stands for count default-made bands, so a cube whose values all come from
    // whole-image items need not spell its bands out. When bands are given, count is not looked
    // at, and the caller keeps the two in step.
    info.bands = bands.empty() ? std::vector<RasterBand>(count) : bands;
    info.metadata = std::move(items);
    return info;
}

// One accepted cube and what cubeBands must make of it. The centres and rasterBands lists run in
// parallel: entry i of both is about the i-th band kept. Their length plus leftOut is therefore
// the number of bands in the cube, as in BadBandsLeftOut, where 2 kept and 1 left out make 3.
struct BandsCase {
    const char* name;
    RasterInfo cube;
    std::vector<double> centres;           // nm, of the bands kept
    std::vector<std::size_t> rasterBands;  // the cube's band each reads
    BandShape shape;
    // Counts the bands dropped by the bbl item and those outside the model's range alike.
    std::size_t leftOut;
};
// GoogleTest finds this overload through the parameter's namespace and uses it to show a case by
// name. Without it a struct that has no stream operator is printed as raw bytes.
void PrintTo(const BandsCase& c, std::ostream* os) { *os << c.name; }

class CubeBandsOf : public testing::TestWithParam<BandsCase> {};

TEST_P(CubeBandsOf, ReadsCentresWidthsAndUnits) {
    const BandsCase& c = GetParam();
    // The second argument is the option that a refusal tells the user to give, as the
    // NoWavelengths case further down shows.
    CubeBands bands = cubeBands(c.cube, "--bands");
    std::vector<double> centres;
    for (const Band& band : bands.set->bands) centres.push_back(band.centerNm);
    // Pointwise also fails when the two lists differ in length, so a band kept by mistake is
    // caught here too. The tolerance absorbs the rounding of a conversion such as 0.7 micrometres
    // to 700 nm, which need not come out exact in binary.
    EXPECT_THAT(centres, testing::Pointwise(testing::DoubleNear(1e-9), c.centres));
    EXPECT_EQ(bands.rasterBand, c.rasterBands);
    EXPECT_EQ(bands.set->shape, c.shape);
    EXPECT_EQ(bands.leftOut, c.leftOut);
}

// Each case gives its name, the cube, the centres kept, the cube bands they read, the shape and
// the number left out. In BadBandsLeftOut the bbl list 1, 0, 1 drops the middle band, so centres
// 500 and 700 read cube bands 0 and 2. A missing fwhm is no refusal as long as no band has one:
// the shape becomes PointSamples. The name ends up in the test's name, so it must be unique and
// made of letters, digits or underscores.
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
                              1},
                    // Two detectors that overlap: a wavelength twice.
                    BandsCase{"PointSamplesOfOneWavelengthTwice",
                              cubeOf(4, {{"wavelength", "950, 960.7, 960.7, 970"}}),
                              {950, 960.7, 960.7, 970},
                              {0, 1, 2, 3},
                              BandShape::PointSamples,
                              0},
                    BandsCase{
                        "UnknownUnitReadAsNone",
                        cubeOf(2, {{"wavelength", "0.5, 0.6"}, {"wavelength_units", "Unknown"}}),
                        {500, 600},
                        {0, 1},
                        BandShape::PointSamples,
                        0}),
    [](const auto& row) { return std::string(row.param.name); });

// A cube that must be refused, with a fragment of the message expected. The suite of band
// descriptions further down uses the same type.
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
        // Reached when nothing was thrown; it records the failure and returns. An exception of
        // another type is not caught below and fails the test as well.
        FAIL() << "accepted";
    } catch (const RasterBandsError& e) {
        // The path that cubeOf gives to its cubes, so a user with several cubes can tell which one
        // was refused.
        EXPECT_THAT(e.what(), HasSubstr("cube.img"));
        EXPECT_THAT(e.what(), HasSubstr(GetParam().words));
    }
}

// Messages count bands from 1, so the x in "500, x", at index 1, is reported as band 2. In
// NoBandInsideTheModel, 350 and 2600 lie on either side of the 400 to 2500 nm range. One such band
// among good ones is merely left out, but a cube with no band left is refused.
INSTANTIATE_TEST_SUITE_P(
    Cubes, CubeBandsRefused,
    testing::Values(RefusedCase{"NoWavelengths", cubeOf(3, {}), "give --bands SENSOR|FILE"},
                    RefusedCase{"UnitNoLength",
                                cubeOf(2, {{"wavelength", "1, 2"}, {"wavelength_units", "Index"}}),
                                "\"Index\", which is no length"},
                    RefusedCase{"NotANumber", cubeOf(2, {{"wavelength", "500, x"}}),
                                "band 2's wavelength \"x\""},
                    RefusedCase{"SomeWithoutWidth",
                                cubeOf(2, {},
                                       {RasterBand{"", "", "500", "10", "nm", false},
                                        RasterBand{"", "", "600", "", "nm", false}}),
                                "band 2 has no FWHM"},
                    // Read in order, a short list would put the bands after
                    // its gap on their neighbours' wavelengths.
                    RefusedCase{"WavelengthListOfOtherLength",
                                cubeOf(3, {{"wavelength", "500, 600"}}),
                                "its wavelength lists 2 values for its 3 bands"},
                    RefusedCase{"WidthListOfOtherLength",
                                cubeOf(2, {{"wavelength", "500, 600"}, {"fwhm", "10"}}),
                                "its fwhm lists 1 values for its 2 bands"},
                    RefusedCase{"NoBandInsideTheModel", cubeOf(2, {{"wavelength", "350, 2600"}}),
                                "none of its bands lies within 400 to 2500 nm"}),
    [](const auto& row) { return std::string(row.param.name); });

// Without descriptions the cube's bands can be paired with the set's by position alone. Two
// against two gives 0 and 1, while a third cube band has no partner and the cube is refused.
TEST(CubeBandsOfASet, NeedsOneCubeBandABand) {
    const BandCentre centres[] = {{"B1", 500, 10}, {"B2", 600, 10}};
    const BandSet set = gaussianBandSet(centres, "two-band");
    EXPECT_EQ(cubeBandsOf(cubeOf(2, {}), set).rasterBand, (std::vector<std::size_t>{0, 1}));
    EXPECT_THROW(cubeBandsOf(cubeOf(3, {}), set), RasterBandsError);
}

// A cube of bands described by these names (an empty list: no descriptions).
RasterInfo describedCube(std::size_t count, std::vector<std::string> descriptions) {
    // Starts from default-made bands without metadata, so the descriptions are all that can tell
    // the bands apart.
    RasterInfo info = cubeOf(count, {});
    // The list may be shorter than count, and the remaining bands then keep their default
    // description. It must not be longer, because the index would run past the end of info.bands.
    for (std::size_t b = 0; b < descriptions.size(); ++b)
        info.bands[b].description = descriptions[b];
    return info;
}

// The set that the description tests match against. It holds both B1 and B11, so a name has to
// match as a whole and not by its beginning. The second argument becomes the set's source, which
// the refusals quote.
BandSet fourBands() {
    const BandCentre centres[] = {
        {"B1", 443, 20}, {"B2", 490, 65}, {"B8A", 865, 20}, {"B11", 1610, 90}};
    return gaussianBandSet(centres, "four-band");
}

struct NamedCase {
    const char* name;
    RasterInfo cube;
    std::vector<std::string> bands;  // of the set, in the cube's order
};
void PrintTo(const NamedCase& c, std::ostream* os) { *os << c.name; }

class CubeBandsOfNames : public testing::TestWithParam<NamedCase> {};

TEST_P(CubeBandsOfNames, ReadsTheBandsItsDescriptionsName) {
    const NamedCase& c = GetParam();
    const CubeBands bands = cubeBandsOf(c.cube, fourBands());
    std::vector<std::string> names;
    for (const Band& band : bands.set->bands) names.push_back(band.name);
    EXPECT_EQ(names, c.bands);
    // The cubes of this suite lose no band, so kept band i must read cube band i. That holds in
    // NamedInAnotherOrder too: it is the set that is rearranged to B11, B1, while the raster
    // indices stay 0, 1.
    std::vector<std::size_t> inOrder(c.bands.size());
    for (std::size_t b = 0; b < inOrder.size(); ++b) inOrder[b] = b;
    EXPECT_EQ(bands.rasterBand, inOrder);
    // A set cut down or reordered to suit the cube still carries the name of the set it came from.
    EXPECT_EQ(bands.set->source, "four-band");
}

// Matching ignores case, blanks around the name and a leading zero in its number: " B01 " becomes
// B1 and "b11" becomes B11. A cube may name fewer bands than the set has, but without descriptions
// the counts must agree.
INSTANTIATE_TEST_SUITE_P(
    Cubes, CubeBandsOfNames,
    testing::Values(
        NamedCase{"UndescribedInOrder", describedCube(4, {}), {"B1", "B2", "B8A", "B11"}},
        // A surface reflectance product's bands: some of the sensor's,
        // named with a leading zero.
        NamedCase{"SomeNamedWithLeadingZeros",
                  describedCube(3, {"B02", "B8A", "B11"}),
                  {"B2", "B8A", "B11"}},
        NamedCase{"NamedInAnotherOrder", describedCube(2, {"b11", " B01 "}), {"B11", "B1"}}),
    [](const auto& row) { return std::string(row.param.name); });

class CubeBandsOfNamesRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(CubeBandsOfNamesRefused, NamesTheCubeAndWhy) {
    // The lambda needs no capture because GetParam is a static member. ThrowsMessage checks the
    // exception's type and its text together.
    EXPECT_THAT([] { cubeBandsOf(GetParam().cube, fourBands()); },
                testing::ThrowsMessage<RasterBandsError>(
                    testing::AllOf(HasSubstr("cube.img"), HasSubstr(GetParam().words))));
}

// As soon as one description names a band of the set, the others must do so too, whether the
// stranger comes second, as SCL does, or first, as B05 does. B02 and B2 both come down to B2, so
// two cube bands would claim one band of the set, and the cube is refused.
INSTANTIATE_TEST_SUITE_P(
    Cubes, CubeBandsOfNamesRefused,
    testing::Values(
        RefusedCase{"UndescribedOfAnotherCount", describedCube(3, {}),
                    "has 3 bands, where four-band has 4, and its bands' descriptions name none"},
        RefusedCase{"OneDescriptionNamesNoBand", describedCube(2, {"B02", "SCL"}),
                    "band 2's description \"SCL\" names no band of four-band"},
        RefusedCase{
            "FirstDescriptionNamesNoBand", describedCube(2, {"B05", "B02"}),
            "band 1's description \"B05\" names no band of four-band, where others name theirs"},
        RefusedCase{"TwoNameOneBand", describedCube(2, {"B02", "B2"}),
                    "bands 1 and 2 both are B2 of four-band"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace foliara
