// The fit of a canopy's reflectance: round trips of canopies simulated in a
// sensor's bands and in 10 nm bands with noise (the leaf area index and the
// canopy's chlorophyll and water inside their standard errors at the
// stated rate), what a few bands cannot determine, and the refusals.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/coefficient_spectra.h"
#include "data/tables/shipped_sensors.h"
#include "data/tables/soil_tables.h"
#include "inversion/canopy_fit.h"
#include "model/canopy/canopy_spectra.h"
#include "model/canopy/soil_mix.h"
#include "model/leaf_optics.h"

namespace foliara {
namespace {

// Simulates canopies with known parameters, fits them back and compares the two. A truth becomes a
// spectrum in a band set through the forward leaf, soil and canopy models, with optional seeded
// noise, and a fitter built for one geometry recovers the parameters. Noise-free spectra are held
// to tight tolerances, while noisy ones are judged by how often the truth falls within the
// reported standard errors. The remaining tests cover a parameter the bands cannot determine and
// the exceptions for unusable settings, angles or band counts. The coefficient spectra and band
// sets are function-local statics, built on first use and shared between tests.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Truth {
    LeafParameters leaf;
    CanopyParameters canopy;
};

// The soil tables are the same two that inBands mixes, so the simulation and the fit share one
// soil model; with different tables a noise-free fit could not be expected to reach a residual
// near zero. The geometry goes in as the canopy's values, which supply the sun and view angles
// when fit gets none.
CanopyFitSettings settingsFor(const CanopyParameters& geometry) {
    CanopyFitSettings s;
    s.drySoil = drySoilTable;
    s.wetSoil = wetSoilTable;
    s.canopyValues = geometry;
    return s;
}

// The canopy's rtoc in `bands`, with Gaussian noise of `sigma` (> 0: the
// spectrum says so).
MeasuredSpectrum inBands(const Truth& t, std::shared_ptr<const BandSet> bands, double sigma, unsigned seed) {
    static const CoefficientSpectra spectra = builtinSpectra();
    LeafSpectra leaf = computeLeafSpectra(t.leaf, spectra);
    SampleArray soil = mixedSoil(drySoilTable, wetSoilTable, t.canopy.soilBrightness, t.canopy.soilMoisture);
    CanopySpectra c = computeCanopySpectra(leaf.reflectance, leaf.transmittance, soil, t.canopy);
    MeasuredSpectrum m;
    m.source = "canopy " + std::to_string(seed);
    m.reflectance.present = true;
    m.reflectance.hasSigma = sigma > 0;
    // Sized before apply, which writes through a raw pointer and cannot grow the vector.
    m.bandReflectance.value.assign(bands->size(), kNaN);
    m.bandReflectance.sigma.assign(bands->size(), sigma > 0 ? sigma : kNaN);
    bands->apply(c.rtoc.data(), m.bandReflectance.value.data());
    std::mt19937 random(seed);
    // A normal distribution needs a positive deviation, so a sigma of 0 is replaced by 1 here;
    // nothing is drawn from it in that case.
    std::normal_distribution<double> noise(0, sigma > 0 ? sigma : 1);
    if (sigma > 0)
        for (double& v : m.bandReflectance.value) v += noise(random);
    // Moved last, because the size and apply calls above still need the pointer.
    m.bands = std::move(bands);
    return m;
}

std::shared_ptr<const BandSet> sentinel2() {
    static const auto set = std::make_shared<const BandSet>(shippedBandSet(*findShippedSensor("sentinel-2a")));
    return set;
}

std::shared_ptr<const BandSet> tenNanometres() {
    static const auto set = [] {
        std::vector<BandCentre> centres;
        // Centres from 410 to 2490 nm in steps of 10 make (2490 - 410) / 10 + 1 = 209 bands.
        for (int nm = 410; nm <= 2490; nm += 10) centres.push_back({std::to_string(nm), double(nm), 10});
        return std::make_shared<const BandSet>(gaussianBandSet(centres, "10 nm"));
    }();
    return set;
}

// The sun at 35 degrees, the view at 10, 60 degrees apart in azimuth.
CanopyParameters geometry() {
    CanopyParameters g;
    g.solarZenith = 35, g.viewZenith = 10, g.relativeAzimuth = 60;
    return g;
}

// Draws six values in a fixed order from the caller's generator, so adding, removing or reordering
// a draw changes every canopy a seed produces. Parameters not drawn keep their defaults, and the
// angles are those of geometry() until a test overwrites them.
Truth randomTruth(std::mt19937& random) {
    auto in = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    Truth t{LeafParameters{}, geometry()};
    t.leaf.chlorophyllContent = in(150, 550);
    t.leaf.waterContent = in(60, 250);
    t.leaf.ligninCelluloseContent = in(25, 70);
    t.canopy.leafAreaIndex = in(0.8, 5);
    t.canopy.averageLeafAngle = in(30, 70);
    t.canopy.soilBrightness = in(0.7, 1.3);
    return t;
}

const CoefficientSpectra& builtin() {
    static const CoefficientSpectra spectra = builtinSpectra();
    return spectra;
}

TEST(CanopyFit, ANoiseFreeCanopyComesBack) {
    CanopyFitter fitter(builtin(), settingsFor(geometry()));
    std::mt19937 random(7);
    for (int k = 0; k < 4; ++k) {
        Truth t = randomTruth(random);
        // With sigma 0 the seed 1 only names the spectrum; the canopies differ through randomTruth
        // alone.
        CanopyFitResult r = fitter.fit(inBands(t, tenNanometres(), 0, 1));
        SCOPED_TRACE(k);
        EXPECT_EQ(r.status, FitStatus::Converged);
        // The tolerance is relative: for a leaf area index of 3 it allows 0.0003.
        EXPECT_NEAR(r.canopy.leafAreaIndex, t.canopy.leafAreaIndex, 1e-4 * t.canopy.leafAreaIndex);
        EXPECT_NEAR(r.leaf.chlorophyllContent, t.leaf.chlorophyllContent, 1e-3 * t.leaf.chlorophyllContent);
        EXPECT_NEAR(r.leaf.waterContent, t.leaf.waterContent, 1e-3 * t.leaf.waterContent);
        EXPECT_NEAR(r.canopy.averageLeafAngle, t.canopy.averageLeafAngle, 1e-3 * t.canopy.averageLeafAngle);
        EXPECT_NEAR(r.canopy.soilBrightness, t.canopy.soilBrightness, 1e-4);
        EXPECT_LT(r.rmse, 1e-7);
    }
}

// A pixel's own sun and view, far from the fitter's: fitted under them,
// started from the table of the fitter's geometry.
struct OtherSky {
    // Becomes the suffix of the test's name, so it must be unique and hold only characters
    // googletest accepts there.
    const char* name;
    SunAndView sky;
};

class CanopyFitUnderOtherAngles : public ::testing::TestWithParam<OtherSky> {};

TEST_P(CanopyFitUnderOtherAngles, ANoiseFreeCanopyComesBack) {
    // Static, so the cases run in one process share one fitter; being const, it must be able to
    // fit under foreign angles without changing its own.
    static const CanopyFitter fitter(builtin(), settingsFor(geometry()));
    std::mt19937 random(11);
    for (int k = 0; k < 3; ++k) {
        Truth t = randomTruth(random);
        // The spectrum has to be simulated under the same angles that fit is given below, or the
        // truth would not be the answer.
        t.canopy.solarZenith = GetParam().sky.solarZenith;
        t.canopy.viewZenith = GetParam().sky.viewZenith;
        t.canopy.relativeAzimuth = GetParam().sky.relativeAzimuth;
        CanopyFitResult r = fitter.fit(inBands(t, tenNanometres(), 0, 1), GetParam().sky);
        SCOPED_TRACE(k);
        EXPECT_EQ(r.status, FitStatus::Converged);
        // Compared exactly, since the sun's angle is given and not estimated: LowSunBackscatter
        // must report 65, not the fitter's 35.
        EXPECT_EQ(r.canopy.solarZenith, t.canopy.solarZenith);
        EXPECT_NEAR(r.canopy.leafAreaIndex, t.canopy.leafAreaIndex, 1e-4 * t.canopy.leafAreaIndex);
        EXPECT_NEAR(r.leaf.chlorophyllContent, t.leaf.chlorophyllContent, 1e-3 * t.leaf.chlorophyllContent);
        EXPECT_LT(r.rmse, 1e-7);
    }
}

INSTANTIATE_TEST_SUITE_P(Skies, CanopyFitUnderOtherAngles,
                         ::testing::Values(OtherSky{"LowSunBackscatter", {65, 30, 170}},
                                           OtherSky{"SunAndViewAtNadir", {0, 0, 0}},
                                           OtherSky{"HotSpot", {40, 40, 0}}),
                         [](const auto& sky) { return std::string(sky.param.name); });

TEST(CanopyFit, AngledFitRefusesASunAtTheHorizonAndKeepsItsOwnGeometry) {
    CanopyFitter fitter(builtin(), settingsFor(geometry()));
    std::mt19937 random(3);
    Truth t = randomTruth(random);
    const MeasuredSpectrum m = inBands(t, tenNanometres(), 0, 1);
    EXPECT_THROW(fitter.fit(m, SunAndView{90, 10, 60}), CanopyModelError);
    // The same fitter after the refused call, now without angles: it must fall back to its own 35
    // degrees.
    CanopyFitResult r = fitter.fit(m);
    EXPECT_EQ(r.canopy.solarZenith, 35);
    EXPECT_NEAR(r.canopy.leafAreaIndex, t.canopy.leafAreaIndex, 1e-4 * t.canopy.leafAreaIndex);
}

// Counts out of `fitted`: how many of those fits had the truth inside the interval for each
// quantity.
struct Coverage {
    int fitted = 0, lai = 0, chlorophyll = 0, water = 0;
};

// The interval includes its ends. An estimate of 3.1 with a standard error of 0.06 covers a truth
// of 3, as 0.1 <= 0.1176. An error that is NaN or infinite counts as a miss, so an undetermined
// parameter cannot raise the coverage.
bool covers(double estimate, double se, double truth) {
    return std::isfinite(se) && std::abs(estimate - truth) <= 1.96 * se;
}

Coverage coverageOf(std::shared_ptr<const BandSet> bands, double sigma, int count, unsigned seed) {
    CanopyFitter fitter(builtin(), settingsFor(geometry()));
    std::mt19937 random(seed);
    Coverage c;
    for (int k = 0; k < count; ++k) {
        Truth t = randomTruth(random);
        // Each canopy gets its own noise seed; with seed 11 and 40 canopies these run from 111 to
        // 150.
        CanopyFitResult r = fitter.fit(inBands(t, bands, sigma, seed + 100 + k));
        // Only fits that did not converge are left out; a NotIdentifiable one still counts as
        // fitted, and its NaN errors as misses.
        if (r.status == FitStatus::NotConverged) continue;
        ++c.fitted;
        c.lai += covers(r.canopy.leafAreaIndex, r.canopyEstimates[0].standardError, t.canopy.leafAreaIndex);
        // The canopy's total is the leaf's content times the leaf area index: 300 at an index of 3
        // is a truth of 900.
        c.chlorophyll += covers(r.canopyChlorophyll.value, r.canopyChlorophyll.standardError,
                                t.leaf.chlorophyllContent * t.canopy.leafAreaIndex);
        c.water += covers(r.canopyWater.value, r.canopyWater.standardError, t.leaf.waterContent * t.canopy.leafAreaIndex);
    }
    return c;
}

TEST(CanopyFit, NoisyCanopiesInSentinel2AndTenNanometreBandsComeBackInsideTheirErrors) {
    // std::pair deduces const char* for both names, giving the pairs the single type a braced list
    // needs.
    for (auto [bands, name] : {std::pair{sentinel2(), "sentinel-2a"}, std::pair{tenNanometres(), "10 nm"}}) {
        SCOPED_TRACE(name);
        Coverage c = coverageOf(bands, 0.004, 40, 11);
        // At most two of the 40 may fail to converge, so dropping hard cases cannot prop up the
        // coverage below.
        EXPECT_GE(c.fitted, 38);
        // +-1.96 standard errors cover 95 % of honest errors; 40 fits leave
        // room to 80 %.
        EXPECT_GE(c.lai, 0.8 * c.fitted) << c.lai << " of " << c.fitted;
        EXPECT_GE(c.chlorophyll, 0.8 * c.fitted) << c.chlorophyll << " of " << c.fitted;
        EXPECT_GE(c.water, 0.8 * c.fitted) << c.water << " of " << c.fitted;
    }
}

TEST(CanopyFit, BandsThatCannotSeeDryMatterSayWhichParametersToHold) {
    // Sentinel-2's bands short of 1300 nm: the leaf's dry matter absorbs in
    // the short-wave infrared, which they leave out.
    CanopyFitSettings settings = settingsFor(geometry());
    settings.leaf.exclude = {{1300, 2500}};
    CanopyFitter fitter(builtin(), settings);
    std::mt19937 random(3);
    Truth t = randomTruth(random);
    CanopyFitResult r = fitter.fit(inBands(t, sentinel2(), 0.004, 5));
    EXPECT_EQ(r.status, FitStatus::NotIdentifiable);
    std::vector<std::string> hold;
    for (const CanopyUnknown& x : r.parametersToHold) hold.emplace_back(unknownName(x));
    EXPECT_THAT(hold, testing::Contains("ligninCelluloseContent"));
    // Index 5 is ligninCelluloseContent among the leaf's parameters.
    EXPECT_FALSE(r.leafEstimates[5].identifiable);
    EXPECT_TRUE(std::isnan(r.leafEstimates[5].standardError));
    // The others keep their numbers.
    EXPECT_TRUE(std::isfinite(r.canopyEstimates[0].standardError));
    EXPECT_TRUE(std::isfinite(r.canopyChlorophyll.standardError));

    // With every band, the same canopy is determined.
    CanopyFitter whole(builtin(), settingsFor(geometry()));
    // The same truth and noise seed 5 give the identical spectrum, so the excluded range is the
    // only difference between the two fits.
    CanopyFitResult all = whole.fit(inBands(t, sentinel2(), 0.004, 5));
    EXPECT_TRUE(all.leafEstimates[5].identifiable);
    // The false marks a leaf parameter, so this is the ligninCelluloseContent that had to be held
    // above.
    EXPECT_THAT(all.parametersToHold, testing::Not(testing::Contains(CanopyUnknown{false, 5})));
}

TEST(CanopyFit, RefusesSettingsThatCannotGiveAnAnswer) {
    CanopyFitSettings horizon = settingsFor(geometry());
    horizon.canopyValues.viewZenith = 90;
    // The bounds are widened to contain 90, so that the horizon rule is what refuses the view and
    // not its bounds. The assertion below ties index 6 to viewZenith should the table be
    // reordered.
    horizon.canopyBounds[6] = {0, 90};
    static_assert(kCanopyParameterTable[6].member == &CanopyParameters::viewZenith);
    try {
        CanopyFitter fitter(builtin(), horizon);
        ADD_FAILURE() << "a view at the horizon was taken";
    } catch (const CanopyModelError& e) {
        // Caught by hand instead of with EXPECT_THROW, to check which rule and value the exception
        // carries.
        EXPECT_EQ(e.refusal.rule, CanopyRule::zenithAtHorizon);
        EXPECT_EQ(e.refusal.value, 90);
    }

    CanopyFitSettings reversed = settingsFor(geometry());
    reversed.canopyBounds[0] = {4, 2};
    try {
        CanopyFitter fitter(builtin(), reversed);
        ADD_FAILURE() << "reversed bounds were taken";
    } catch (const CanopyFitSettingsError& e) {
        EXPECT_EQ(e.rule, FitRule::BoundsReversed);
        EXPECT_EQ(unknownName(e.parameter), "leafAreaIndex");
    }

    CanopyFitSettings nothing = settingsFor(geometry());
    // Unknowns come from both the leaf and the canopy, so both sets must be cleared to leave
    // nothing to fit.
    nothing.leaf.free.fill(false);
    nothing.canopyFree.fill(false);
    EXPECT_THROW(CanopyFitter(builtin(), nothing), FitSettingsError);

    // Fewer bands than free parameters.
    CanopyFitter fitter(builtin(), settingsFor(geometry()));
    std::vector<BandCentre> four = {{"a", 560, 30}, {"b", 665, 30}, {"c", 865, 30}, {"d", 1610, 90}};
    auto bands = std::make_shared<const BandSet>(gaussianBandSet(four, "four"));
    std::mt19937 random(1);
    // Refused by fit and not by the constructor, since the number of bands is known only once a
    // spectrum arrives.
    EXPECT_THROW(fitter.fit(inBands(randomTruth(random), bands, 0.004, 1)), FitSettingsError);
}

}  // namespace
}  // namespace foliara
