// The fit in bands: round trips on a sensor's bands and on an imaging
// spectrometer's, one residual per measured value of 1 nm data with standard
// errors that match the noise, and what a few bands cannot determine.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "data/coefficient_spectra.h"
#include "data/tables/shipped_sensors.h"
#include "inversion/fit_samples.h"
#include "inversion/free_parameters.h"
#include "inversion/leaf_residuals.h"
#include "inversion/spectrum_fit.h"
#include "model/batch_engine.h"

namespace foliara {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

enum Quantities { kR = 1, kT = 2, kRT = 3 };

std::vector<double> leafResults(const LeafParameters& leaf) {
    static const BatchEngine engine(builtinSpectra());
    std::vector<double> results(kBatchValuesPerLeaf);
    engine.compute({&leaf, 1}, results.data(), 1);
    return results;
}

// The leaf's band values, with Gaussian noise of `sigma` where it is > 0.
MeasuredSpectrum inBands(const LeafParameters& leaf, std::shared_ptr<const BandSet> bands, int quantities,
                         double sigma = 0, unsigned seed = 1) {
    std::vector<double> results = leafResults(leaf);
    MeasuredSpectrum m;
    m.source = "model";
    for (GridSeries* series : {&m.reflectance, &m.transmittance}) {
        series->value.fill(kNaN);
        series->sigma.fill(kNaN);
    }
    m.reflectance.present = quantities & kR;
    m.transmittance.present = quantities & kT;
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, sigma > 0 ? sigma : 1);
    for (int q = 1; q <= 2; ++q) {
        BandSeries& series = q == 1 ? m.bandReflectance : m.bandTransmittance;
        series.value.assign(bands->size(), kNaN);
        series.sigma.assign(bands->size(), kNaN);
        if (!(quantities & q)) continue;
        bands->apply(results.data() + q * kSampleCount, series.value.data());
        if (sigma > 0)
            for (double& v : series.value) v += noise(random);
    }
    m.bands = std::move(bands);
    return m;
}

std::shared_ptr<const BandSet> sentinel2() {
    static const auto set = std::make_shared<const BandSet>(shippedBandSet(*findShippedSensor("sentinel-2a")));
    return set;
}

// An imaging spectrometer: 224 bands of 10 nm FWHM, 9.4 nm apart.
std::shared_ptr<const BandSet> spectrometer() {
    static const auto set = [] {
        std::vector<BandCentre> centres;
        for (int b = 0; b < 224; ++b) centres.push_back({std::to_string(b + 1), 420 + 9.4 * b, 10});
        return std::make_shared<const BandSet>(gaussianBandSet(centres, "spectrometer"));
    }();
    return set;
}

const SpectrumFitter& fitter() {
    static const SpectrumFitter f(builtinSpectra(), FitSettings{});
    return f;
}

const LeafParameters kLeaf = [] {
    LeafParameters leaf;
    leaf.leafThickness = 2.2;
    leaf.chlorophyllContent = 320;
    leaf.waterContent = 160;
    leaf.airSpaceDeterminant = 0.06;
    return leaf;
}();

double width(std::size_t k) { return kParameterTable[k].maximum - kParameterTable[k].minimum; }

std::size_t indexOf(const char* field) {
    return static_cast<std::size_t>(findParameter(field) - kParameterTable.data());
}

// Noise-free band values of R and T: every parameter the bands determine
// comes back. Ten Sentinel-2 bands of each leave lignin-cellulose and
// nitrogen undetermined (their standard errors at a good instrument's noise
// span many times their ranges); 224 bands determine all eight.
TEST(BandFit, RoundTripsOnASensorsAndAnImagingSpectrometersBands) {
    struct Case {
        std::shared_ptr<const BandSet> bands;
        std::vector<const char*> undetermined;
    };
    for (const Case& c : {Case{sentinel2(), {"ligninCelluloseContent", "nitrogenContent"}}, Case{spectrometer(), {}}}) {
        FitResult r = fitter().fit(inBands(kLeaf, c.bands, kRT));
        EXPECT_EQ(r.reflectanceSamples, static_cast<int>(c.bands->size())) << c.bands->source;
        EXPECT_EQ(r.transmittanceSamples, static_cast<int>(c.bands->size())) << c.bands->source;
        EXPECT_EQ(r.status, c.undetermined.empty() ? FitStatus::Converged : FitStatus::NotIdentifiable);
        for (std::size_t k = 0; k < kParameterCount; ++k) {
            const ParameterEstimate& e = r.estimates[k];
            if (!e.free) continue;
            bool undetermined = false;
            for (const char* field : c.undetermined) undetermined = undetermined || indexOf(field) == k;
            EXPECT_EQ(e.identifiable, !undetermined) << c.bands->source << " " << kParameterTable[k].field;
            if (undetermined) {
                EXPECT_TRUE(std::isnan(e.standardError)) << kParameterTable[k].field;
                continue;
            }
            EXPECT_NEAR(e.value, kLeaf.*kParameterTable[k].member, 1e-4 * width(k))
                << c.bands->source << " " << kParameterTable[k].field;
            EXPECT_TRUE(std::isfinite(e.standardError)) << kParameterTable[k].field;
        }
    }
}

// Reflectance alone in a sensor's bands cannot determine all eight free
// parameters; the fit names the ones to hold, and once those are held at any
// value (here the truth) the bands determine every other one.
TEST(BandFit, ReflectanceAloneInASensorsBandsNamesTheParametersToHold) {
    const MeasuredSpectrum measured = inBands(kLeaf, sentinel2(), kR);
    FitResult r = fitter().fit(measured);
    EXPECT_EQ(r.status, FitStatus::NotIdentifiable);
    ASSERT_FALSE(r.parametersToHold.empty());
    EXPECT_LT(r.parametersToHold.size(), FitSettings{}.freeCount()) << "something is determined";
    for (int k : r.parametersToHold) {
        const ParameterEstimate& e = r.estimates[static_cast<std::size_t>(k)];
        EXPECT_TRUE(e.free) << kParameterTable[k].field;
        EXPECT_FALSE(e.identifiable) << kParameterTable[k].field;
        EXPECT_TRUE(std::isnan(e.standardError)) << kParameterTable[k].field;
    }
    FitSettings held;
    for (int k : r.parametersToHold) held.setFixed(static_cast<std::size_t>(k), kLeaf.*kParameterTable[k].member);
    FitResult again = SpectrumFitter(builtinSpectra(), held).fit(measured);
    EXPECT_NE(again.status, FitStatus::NotIdentifiable);
    EXPECT_TRUE(again.parametersToHold.empty());
    for (std::size_t k = 0; k < kParameterCount; ++k)
        EXPECT_TRUE(!again.estimates[k].free || again.estimates[k].identifiable) << kParameterTable[k].field;
}

// A fit whose free parameters are all determined names nothing to hold.
TEST(BandFit, ADeterminedFitNamesNothingToHold) {
    FitResult r = fitter().fit(inBands(kLeaf, spectrometer(), kRT));
    EXPECT_EQ(r.status, FitStatus::Converged);
    EXPECT_TRUE(r.parametersToHold.empty());
}

// 1 nm data is fitted with one residual per nm, and its standard errors
// match the noise: the true values lie inside +-1.96 standard errors about
// as often as 95 %, at every noise level.
TEST(BandFit, OneNanometreDataGivesOneResidualPerValueAndHonestStandardErrors) {
    std::vector<double> nm;
    for (int w = 400; w <= 2500; ++w) nm.push_back(w);
    const auto points = std::make_shared<const BandSet>(pointBandSet(nm, "1 nm"));
    constexpr int kSpectra = 100;
    std::printf("noise   inside +-1.96 SE\n");
    for (double sigma : {0.002, 0.005, 0.01}) {
        int inside = 0, estimates = 0;
        for (int seed = 1; seed <= kSpectra; ++seed) {
            FitResult r = fitter().fit(inBands(kLeaf, points, kRT, sigma, static_cast<unsigned>(seed)));
            ASSERT_EQ(r.reflectanceSamples, 2101);
            ASSERT_EQ(r.transmittanceSamples, 2101);

            for (std::size_t k = 0; k < kParameterCount; ++k) {
                const ParameterEstimate& e = r.estimates[k];
                if (!e.free || e.atBound) continue;
                ASSERT_TRUE(std::isfinite(e.standardError)) << kParameterTable[k].field;
                ++estimates;
                inside += std::abs(e.value - kLeaf.*kParameterTable[k].member) <= 1.96 * e.standardError;
            }
        }
        double share = double(inside) / estimates;
        std::printf("%.3f   %.3f of %d\n", sigma, share, estimates);
        // 800 estimates of 100 spectra, correlated within a spectrum: the
        // share's own standard deviation is near 0.01.
        EXPECT_GT(share, 0.925) << sigma;
        EXPECT_LT(share, 0.985) << sigma;
    }
}

// Only measured values count: 10 nm data gives half the samples of 5 nm
// data, and with the same sigmas standard errors about sqrt(2) larger.
TEST(BandFit, TenNanometreDataCountsHalfTheSamplesOfFiveAndItsErrorsGrow) {
    FitResult fits[2];
    for (int step : {5, 10}) {
        std::vector<double> nm;
        for (int w = 400; w <= 2500; w += step) nm.push_back(w);
        MeasuredSpectrum m = inBands(kLeaf, std::make_shared<const BandSet>(pointBandSet(nm, "table")), kRT);
        for (BandSeries* series : {&m.bandReflectance, &m.bandTransmittance}) series->sigma.assign(nm.size(), 0.01);
        m.reflectance.hasSigma = m.transmittance.hasSigma = true;
        fits[step / 10] = fitter().fit(m);
    }
    EXPECT_EQ(fits[0].reflectanceSamples + fits[0].transmittanceSamples, 842);
    EXPECT_EQ(fits[1].reflectanceSamples + fits[1].transmittanceSamples, 422);
    for (std::size_t k = 1; k < kParameterCount; ++k)
        EXPECT_NEAR(fits[1].estimates[k].standardError / fits[0].estimates[k].standardError, std::sqrt(2.0), 0.1)
            << kParameterTable[k].field;
}

// The Jacobian in bands against central differences of the band values.
TEST(BandFit, JacobianInBandsEqualsCentralDifferencesOfTheBandValues) {
    const BatchEngine engine(builtinSpectra());
    FitSettings settings;
    settings.values = kLeaf;
    settings.surface.free = false;  // which takes the R rows less their mean
    const FreeParameters free = freeParametersOf(settings);
    const FitSamples samples = selectSamples(inBands(LeafParameters{}, sentinel2(), kRT), settings, free.size());
    FitMemory memory;
    LeafResiduals residuals(engine, samples, free, memory);
    const std::size_t n = samples.samples.size(), p = free.size();
    std::vector<double> u;
    for (int k : free.indices) u.push_back(toUnit(k, kLeaf.*kParameterTable[k].member));
    std::vector<double> r(n), jacobian(n * p);
    const double* point = u.data();
    double* block = jacobian.data();
    ASSERT_TRUE(residuals.Evaluate(&point, r.data(), &block));
    constexpr double h = 1e-5;
    for (std::size_t j = 0; j < p; ++j) {
        std::vector<double> plus = u, minus = u;
        plus[j] += h;
        minus[j] -= h;
        std::vector<double> a = leafResults(leafAt(free, plus.data())), b = leafResults(leafAt(free, minus.data()));
        double largest = 0, worst = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const FitSample& s = samples.samples[k];
            double central = (samples.modelValue(s, a.data()) - samples.modelValue(s, b.data())) / (2 * h);
            largest = std::max(largest, std::abs(central));
            worst = std::max(worst, std::abs(jacobian[k * p + j] - central));
        }
        EXPECT_LT(worst, 1e-4 * largest) << kParameterTable[free.indices[j]].field;
        EXPECT_GT(largest, 0) << kParameterTable[free.indices[j]].field;
    }
}

}  // namespace
}  // namespace foliara
