// The fit engine on spectra the model made: noise-free round trips, the
// refusals, NaN regions, bounds and what the samples cannot determine.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "data/coefficient_spectra.h"
#include "data/wavelength_window_list.h"
#include "inversion/fit_samples.h"
#include "inversion/free_parameters.h"
#include "inversion/leaf_residuals.h"
#include "inversion/spectrum_fit.h"
#include "model/leaf_optics.h"

namespace foliara {
namespace {

using testing::HasSubstr;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Bit flags, so kRT is kR | kT and `quantities & kT` asks for one of them. fitterFor also uses the
// values as positions, so they have to stay 1, 2 and 3.
enum Quantities { kR = 1, kT = 2, kRT = 3 };

// The model's own spectrum of `leaf`, R and/or T.
MeasuredSpectrum spectrumOf(const LeafParameters& leaf, int quantities) {
    MeasuredSpectrum m;
    m.source = "model";
    // NaN marks a sample without a measurement. A quantity that was not asked for stays NaN
    // throughout, and no sigma is given for either.
    for (GridSeries* series : {&m.reflectance, &m.transmittance}) {
        series->value.fill(kNaN);
        series->sigma.fill(kNaN);
    }
    m.reflectance.present = quantities & kR;
    m.transmittance.present = quantities & kT;
    for (int i = 0; i < kSampleCount; ++i) {
        LeafOptics o = computeLeafOptics(leaf, builtinSpectra(), i);
        if (quantities & kR) m.reflectance.value[i] = o.reflectance;
        if (quantities & kT) m.transmittance.value[i] = o.transmittance;
    }
    return m;
}

// The span of a parameter's range, which puts tolerances on one scale for all parameters: with
// 1e-4 * width, a range of 0 to 600 allows an error of 0.06.
double width(std::size_t k) { return kParameterTable[k].maximum - kParameterTable[k].minimum; }

// Parameters that are not named keep their defaults. Each name must be in the parameter table,
// since what findParameter returns is dereferenced at once.
LeafParameters leafWith(std::initializer_list<std::pair<const char*, double>> values) {
    LeafParameters leaf;
    for (auto [name, value] : values) leaf.*findParameter(name)->member = value;
    return leaf;
}

struct RoundTrip {
    const char* name;
    LeafParameters leaf;
    int quantities;
};
// GoogleTest finds this overload through the argument's namespace and prints the case's name
// instead of the bytes of the struct.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

class FitRoundTrip : public testing::TestWithParam<RoundTrip> {};

// Each setting of the fitter builds its table once; the cases share them.
const SpectrumFitter& fitterFor(int quantities) {
    static const auto make = [](FitQuantities use) {
        FitSettings settings;
        settings.use = use;
        return std::make_unique<SpectrumFitter>(builtinSpectra(), settings);
    };
    // All three fitters are built on the first call, whichever is asked for, and live until the
    // program ends. Their order has to follow Quantities: kR = 1 takes element 0, kT = 2 element 1
    // and kRT = 3 element 2.
    static const std::unique_ptr<SpectrumFitter> fitters[] = {
        make(FitQuantities::Reflectance), make(FitQuantities::Transmittance),
        make(FitQuantities::Both)};
    return *fitters[quantities - 1];
}

TEST_P(FitRoundTrip, EveryFreeParameterComesBack) {
    const RoundTrip& c = GetParam();
    FitResult r = fitterFor(c.quantities).fit(spectrumOf(c.leaf, c.quantities));
    // AtBound counts as success because some of the leaves lie on a bound, such as the one with no
    // chlorophyll and a thickness of 1.
    EXPECT_THAT(r.status, testing::AnyOf(FitStatus::Converged, FitStatus::AtBound))
        << statusText(r.status);
    // Held parameters are compared too. None of the cases names the cell diameter, so both sides
    // have its default there.
    for (std::size_t k = 0; k < kParameterCount; ++k) {
        const ParameterInfo& info = kParameterTable[k];
        EXPECT_NEAR(r.parameters.*info.member, c.leaf.*info.member, 1e-4 * width(k)) << info.field;
        // A parameter on its bound gets NaN for its standard error, so only the free ones away
        // from their bounds must have a finite one.
        if (r.estimates[k].free && !r.estimates[k].atBound) {
            EXPECT_TRUE(std::isfinite(r.estimates[k].standardError)) << info.field;
        }
    }
    EXPECT_EQ(r.reflectanceSamples, c.quantities & kR ? kSampleCount : 0);
    EXPECT_EQ(r.transmittanceSamples, c.quantities & kT ? kSampleCount : 0);
    // The spectra carry no noise, so the fitted curve has to meet the samples almost exactly.
    EXPECT_LT(r.cost, 1e-12);
}

// Leaves far from the defaults, so that a fit that stayed near its start fails.
const RoundTrip kRoundTrips[] = {
    {"Defaults_RT", LeafParameters{}, kRT},
    {"Inside_RT",
     leafWith({{"airSpaceDeterminant", 0.07}, {"leafThickness", 3.4}, {"chlorophyllContent", 420},
               {"waterContent", 260}, {"ligninCelluloseContent", 65}, {"nitrogenContent", 1.6},
               {"albinoAbsorption", 6.5}, {"baselineAbsorption", 0.006}}),
     kRT},
    {"NearLowerBounds_RT",
     leafWith({{"airSpaceDeterminant", 0.0101}, {"leafThickness", 1.001}, {"chlorophyllContent", 0.5},
               {"waterContent", 0.5}, {"ligninCelluloseContent", 10.05}, {"nitrogenContent", 0.002},
               {"albinoAbsorption", 0.01}, {"baselineAbsorption", 0.000401}}),
     kRT},
    {"NearUpperBounds_RT",
     leafWith({{"airSpaceDeterminant", 0.0999}, {"leafThickness", 9.99}, {"chlorophyllContent", 599},
               {"waterContent", 499}, {"ligninCelluloseContent", 79.9}, {"nitrogenContent", 1.998},
               {"albinoAbsorption", 9.99}, {"baselineAbsorption", 0.00999}}),
     kRT},
    {"OnTheBounds_RT",
     leafWith({{"leafThickness", 1}, {"chlorophyllContent", 0}, {"waterContent", 500},
               {"nitrogenContent", 2}}),
     kRT},
    {"ThinAndPale_RT",
     leafWith({{"leafThickness", 1.05}, {"chlorophyllContent", 15}, {"waterContent", 20},
               {"ligninCelluloseContent", 12}}),
     kRT},
    {"ThickAndDark_RT",
     leafWith({{"leafThickness", 9.5}, {"chlorophyllContent", 580}, {"waterContent", 480},
               {"ligninCelluloseContent", 75}, {"baselineAbsorption", 0.009}}),
     kRT},
    {"Inside_ROnly",
     leafWith({{"airSpaceDeterminant", 0.03}, {"leafThickness", 2.7}, {"chlorophyllContent", 320},
               {"waterContent", 180}, {"albinoAbsorption", 4}}),
     kR},
    {"Inside_TOnly",
     leafWith({{"airSpaceDeterminant", 0.06}, {"leafThickness", 4.2}, {"chlorophyllContent", 90},
               {"waterContent", 350}, {"nitrogenContent", 0.4}}),
     kT},
    {"Thick_ROnly", leafWith({{"leafThickness", 8.5}, {"waterContent", 300}}), kR},
    {"Thin_TOnly", leafWith({{"leafThickness", 1.2}, {"chlorophyllContent", 40}}), kT},
};

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Leaves, FitRoundTrip, testing::ValuesIn(kRoundTrips),
                         [](const auto& row) { return std::string(row.param.name); });

// A leaf whose surface reflects `surface` at every wavelength before any
// light enters it: the model's R plus that, T as the model gives it.
MeasuredSpectrum glossySpectrumOf(const LeafParameters& leaf, double surface, int quantities) {
    MeasuredSpectrum m = spectrumOf(leaf, quantities);
    if (quantities & kR)
        for (double& r : m.reflectance.value) r += surface;
    return m;
}

struct SurfaceCase {
    const char* name;
    double surface;   // of the measured leaf
    int quantities;
    SurfaceReflectance setting;
    double expected;  // the surface reflectance reported
    bool free;        // it was estimated
};
void PrintTo(const SurfaceCase& c, std::ostream* os) { *os << c.name; }

class SurfaceRoundTrip : public testing::TestWithParam<SurfaceCase> {};

// The surface term and every parameter come back; the fitted spectrum (as
// --fitted writes it) is the measured one, the term on R alone.
TEST_P(SurfaceRoundTrip, TheTermAndTheLeafComeBack) {
    const SurfaceCase& c = GetParam();
    const LeafParameters leaf = kRoundTrips[1].leaf;
    FitSettings settings;
    settings.surface = c.setting;
    const MeasuredSpectrum measured = glossySpectrumOf(leaf, c.surface, c.quantities);
    const FitResult r = SpectrumFitter(builtinSpectra(), settings).fit(measured);
    EXPECT_EQ(r.status, FitStatus::Converged) << statusText(r.status);
    EXPECT_EQ(r.surfaceReflectance.free, c.free);
    EXPECT_NEAR(r.surfaceReflectance.value, c.expected, 1e-6);
    EXPECT_EQ(std::isfinite(r.surfaceReflectance.standardError), c.free) << r.surfaceReflectance.standardError;
    for (std::size_t k = 1; k < kParameterCount; ++k)
        EXPECT_NEAR(r.parameters.*kParameterTable[k].member, leaf.*kParameterTable[k].member, 1e-4 * width(k))
            << kParameterTable[k].field;
    EXPECT_LT(r.cost, 1e-12);
    const LeafSpectra fitted = fittedSpectra(r, builtinSpectra());
    for (int i = 0; i < kSampleCount; i += 60) {
        auto k = static_cast<std::size_t>(i);
        if (c.quantities & kR) {
            EXPECT_NEAR(fitted.reflectance[k], measured.reflectance.value[k], 1e-6) << i;
        }
        if (c.quantities & kT) {
            EXPECT_NEAR(fitted.transmittance[k], measured.transmittance.value[k], 1e-6) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Leaves, SurfaceRoundTrip, testing::Values(
    SurfaceCase{"Glossy_RT", 0.03, kRT, {}, 0.03, true},
    SurfaceCase{"Glossy_ROnly", 0.02, kR, {}, 0.02, true},
    SurfaceCase{"Matte_RT", 0, kRT, {}, 0, true},
    SurfaceCase{"GlossyHeldAtItsValue_RT", 0.03, kRT, {false, 0.03}, 0.03, false},
    SurfaceCase{"TOnlyHasNone", 0.03, kT, {}, 0, false}),
    [](const auto& row) { return std::string(row.param.name); });

// A prior on the structure of kRoundTrips[1]'s leaf: centred on `mean`, sd
// 0.3 in log air space (correlated 0.5 with the thickness's 1), 2 in
// albino, 0.002 in baseline.
StructurePrior priorAt(const std::array<double, kStructureTermCount>& mean, double weight) {
    StructurePrior prior;
    prior.present = true;
    prior.mean = mean;
    prior.covariance = {0.09, 0.15, 0, 0, 0.15, 1, 0, 0, 0, 0, 4, 0, 0, 0, 0, 4e-6};
    prior.weight = weight;
    return prior;
}

std::array<double, kStructureTermCount> structureOf(const LeafParameters& leaf) {
    std::array<double, kStructureTermCount> x{};
    for (std::size_t t = 0; t < kStructureTermCount; ++t)
        x[t] = structureTermValue(kStructureTerms[t], leaf.*kStructureTerms[t].member);
    return x;
}

// (x - mean)^T C^-1 (x - mean) for the prior's block-diagonal covariance.
double mahalanobisSquared(const StructurePrior& prior, const LeafParameters& leaf) {
    const auto x = structureOf(leaf);
    std::array<double, kStructureTermCount> d{};
    for (std::size_t t = 0; t < kStructureTermCount; ++t) d[t] = x[t] - prior.mean[t];
    const double* c = prior.covariance.data();
    const double det = c[0] * c[5] - c[1] * c[4];
    return (c[5] * d[0] * d[0] - 2 * c[1] * d[0] * d[1] + c[0] * d[1] * d[1]) / det + d[2] * d[2] / c[10] +
           d[3] * d[3] / c[15];
}

// The model's spectrum with a measurement's standard deviations, so that
// the residuals (and the prior's rows) are in standard deviations.
MeasuredSpectrum weightedSpectrumOf(const LeafParameters& leaf) {
    MeasuredSpectrum m = spectrumOf(leaf, kRT);
    for (GridSeries* series : {&m.reflectance, &m.transmittance}) {
        series->sigma.fill(0.005);
        series->hasSigma = true;
    }
    return m;
}

double misfit(const FitResult& r) {
    return r.rmseReflectance * r.rmseReflectance + r.rmseTransmittance * r.rmseTransmittance;
}

// A prior centred off the leaf pulls its structure towards the prior's
// mean as far as its weight says: the further the heavier (the distance to
// the mean never grows, the misfit never falls), all the way at a heavy
// weight; at weight 0 the fit is the one without a prior.
TEST(StructurePrior, PullsTowardItsMeanAsFarAsItsWeightSays) {
    const LeafParameters leaf = kRoundTrips[1].leaf;
    const MeasuredSpectrum measured = weightedSpectrumOf(leaf);
    const std::array<double, kStructureTermCount> mean{std::log(0.04), 2.4, 4.5, 0.004};
    FitSettings settings;
    const FitResult without = SpectrumFitter(builtinSpectra(), settings).fit(measured);
    ASSERT_EQ(without.status, FitStatus::Converged);
    EXPECT_FALSE(without.priorIncluded);
    const double start = mahalanobisSquared(priorAt(mean, 1), without.parameters);
    double lastDistance = start, lastMisfit = misfit(without);
    for (double weight : {0.0, 0.01, 0.1, 1.0, 10.0, 100.0, 1e4}) {
        settings.prior = priorAt(mean, weight);
        const FitResult r = SpectrumFitter(builtinSpectra(), settings).fit(measured);
        EXPECT_TRUE(r.priorIncluded);
        const double distance = mahalanobisSquared(settings.prior, r.parameters);
        EXPECT_LE(distance, lastDistance * (1 + 1e-6)) << weight;
        EXPECT_GE(misfit(r), lastMisfit * (1 - 1e-6)) << weight;
        lastDistance = distance, lastMisfit = misfit(r);
        if (weight == 0) {
            for (std::size_t k = 1; k < kParameterCount; ++k)
                EXPECT_NEAR(r.parameters.*kParameterTable[k].member, without.parameters.*kParameterTable[k].member,
                            1e-8 * width(k))
                    << kParameterTable[k].field;
        }
        if (weight == 1e4) {
            EXPECT_LT(distance, 1e-3 * start);
            // The structure held near the mean, the contents make up for it.
            EXPECT_GT(misfit(r), 100 * misfit(without));
        }
    }
    EXPECT_GT(start, 1);  // the prior's mean lies well off the leaf
}

// Centred on the leaf, the prior leaves the estimate there and narrows the
// standard errors: no wider than without it, nor than the prior's own sd /
// weight, and about that at a heavy weight.
// With a model error whose correlation makes the samples count as fewer,
// the prior counts as much as without.
TEST(StructurePrior, StandardErrorsAreThePosteriors) {
    const LeafParameters leaf = kRoundTrips[1].leaf;
    const MeasuredSpectrum measured = weightedSpectrumOf(leaf);
    for (bool correlated : {false, true}) {
    FitSettings settings;
    if (correlated) {
        settings.modelError.present = true;
        settings.modelError.reflectance.fill(0.002);
        settings.modelError.transmittance.fill(0.002);
        settings.modelError.correlationReflectance = settings.modelError.correlationTransmittance = 40;
    }
    const FitResult without = SpectrumFitter(builtinSpectra(), settings).fit(measured);
    ASSERT_EQ(without.status, FitStatus::Converged);
    if (correlated) {
        EXPECT_GT(without.varianceInflation, 4);
    }
    for (double weight : {0.3, 3.0, 30.0, 3000.0}) {
        settings.prior = priorAt(structureOf(leaf), weight);
        const FitResult r = SpectrumFitter(builtinSpectra(), settings).fit(measured);
        ASSERT_EQ(r.status, FitStatus::Converged) << weight;
        for (std::size_t k = 1; k < kParameterCount; ++k) {
            const ParameterInfo& info = kParameterTable[k];
            EXPECT_NEAR(r.parameters.*info.member, leaf.*info.member, 1e-4 * width(k)) << info.field;
            EXPECT_LE(r.estimates[k].standardError, without.estimates[k].standardError * (1 + 1e-3))
                << info.field << " at " << weight;
        }
        for (std::size_t t = 0; t < kStructureTermCount; ++t) {
            const StructureTerm& term = kStructureTerms[t];
            std::size_t index = 0;
            while (kParameterTable[index].member != term.member) ++index;
            const double se = r.estimates[index].standardError * structureTermSlope(term, leaf.*term.member);
            const double priorSe = std::sqrt(settings.prior.covariance[t * kStructureTermCount + t]) / weight;
            EXPECT_LE(se, priorSe * (1 + 1e-3)) << term.name << " at " << weight;
            if (weight == 3000.0) {
                EXPECT_GT(se, 0.9 * priorSe) << term.name;
            }
        }
    }
    }
}

// Weak limits on the contents. A spectrum that only 1500 g/m² of water
// fits, as a leaf of 400 the model misses can call for (the structure
// trading with the water), fits that much when nothing but the physical
// domain bounds it; the limits hold it a little above their water limit of
// 800 g/m² (a tenth beyond costs a standard deviation, and the samples'
// misfit grows as it goes down). A leaf inside the limits is fitted to the
// last bit as without them: their rows are 0 there, and so are their
// derivatives.
TEST(ContentLimits, HoldALeafThatRunsAwayAndLeaveOneInsideAsItWas) {
    LeafParameters soaked = kRoundTrips[1].leaf;
    soaked.waterContent = 1500;
    FitSettings settings;
    settings.bounds = physicalDomains();
    auto fitted = [&](const MeasuredSpectrum& measured, bool limits) {
        settings.contentLimits = limits;
        return SpectrumFitter(builtinSpectra(), settings).fit(measured);
    };
    const MeasuredSpectrum calling = weightedSpectrumOf(soaked);
    const FitResult ranAway = fitted(calling, false), held = fitted(calling, true);
    EXPECT_NEAR(ranAway.parameters.waterContent, 1500, 1);
    EXPECT_GT(held.parameters.waterContent, 800);
    EXPECT_LT(held.parameters.waterContent, 900);
    EXPECT_GT(misfit(held), misfit(ranAway));

    const MeasuredSpectrum inside = weightedSpectrumOf(kRoundTrips[1].leaf);
    const FitResult without = fitted(inside, false), with = fitted(inside, true);
    ASSERT_EQ(with.status, FitStatus::Converged);
    for (std::size_t k = 0; k < kParameterCount; ++k) {
        EXPECT_EQ(with.estimates[k].value, without.estimates[k].value) << kParameterTable[k].field;
        if (with.estimates[k].free) {
            EXPECT_EQ(with.estimates[k].standardError, without.estimates[k].standardError) << kParameterTable[k].field;
        }
    }
}

TEST(FitSettings, CellDiameterWithAllSixAbsorptionTermsIsRefusedAsThatRule) {
    FitSettings settings;
    settings.free.fill(true);
    try {
        // The constructor itself has to refuse the settings, before there is any spectrum to fit.
        SpectrumFitter fitter(builtinSpectra(), settings, 1);
        FAIL() << "accepted";
    } catch (const FitSettingsError& e) {
        EXPECT_EQ(e.rule, FitRule::ConfoundedCellDiameter);
        EXPECT_EQ(e.parameter, 0u);
    }
    // With one absorption term held, the diameter is determined again.
    settings.setFixed(8, 0.0005);
    // The leaf leaves the parameter held above at its default, so the held value must agree with
    // that default: a wrong one would pull the diameter and the other free parameters away from
    // the leaf's.
    LeafParameters leaf = leafWith({{"cellDiameter", 70}, {"chlorophyllContent", 250}});
    FitResult r = SpectrumFitter(builtinSpectra(), settings).fit(spectrumOf(leaf, kRT));
    EXPECT_NEAR(r.parameters.cellDiameter, 70, 1e-4 * width(0));
}

TEST(FitSettings, TypedSettersFreeAndFixByTableIndex) {
    FitSettings settings;
    settings.setFreeOnly({2, 4});
    settings.setFixed(4, 120);
    settings.setFree(1);
    // The free set goes from {2, 4} to {2} when 4 is fixed, and to {1, 2} when 1 is freed.
    EXPECT_EQ(settings.freeCount(), 2u) << "setFixed takes a parameter out of the free ones";
    EXPECT_TRUE(settings.free[1] && settings.free[2]);
    EXPECT_EQ(settings.values.waterContent, 120);
    EXPECT_EQ(settings.bounds, validRanges());
    settings.bounds = physicalDomains();
    // The physical domain of parameter 2 has a floor of 1 but no ceiling.
    EXPECT_TRUE(std::isinf(settings.bounds[2].upper));
    EXPECT_EQ(settings.bounds[2].lower, 1);
}

// The engine says which parameter and which rule; no front end's words.
TEST(FitSettings, RefusalsCarryTheParameterTheRuleAndTheValues) {
    struct Bad {
        const char* name;
        std::function<void(FitSettings&)> change;
        FitRule rule;
        std::size_t parameter;
        // Compared only for FixedOutsideBounds; the rows for other rules leave it at 0.
        double value;
        // What the error has to report: the bounds in force when a fixed value lies outside them,
        // or the offending bounds themselves when those are refused. It is not compared where no
        // parameter is named.
        ParameterBounds bounds;
    };
    const Bad bad[] = {
        {"NothingFree", [](FitSettings& s) { s.free.fill(false); }, FitRule::NothingFree, kNoParameter, 0, {0, 0}},
        {"FixedBelowRange", [](FitSettings& s) { s.setFixed(0, 5); }, FitRule::FixedOutsideBounds, 0, 5, {20, 100}},
        {"FixedNotANumber", [](FitSettings& s) { s.setFixed(3, std::nan("")); }, FitRule::FixedOutsideBounds, 3,
         std::nan(""), {0, 600}},
        {"FixedOutsideDomain",
         [](FitSettings& s) {
             // The wider bounds come first, so that 0.5 is judged against the physical floor of 1
             // and not against the default range.
             s.bounds = physicalDomains();
             s.setFixed(2, 0.5);
         },
         FitRule::FixedOutsideBounds, 2, 0.5, physicalDomain(2)},
        {"BoundsReversed", [](FitSettings& s) { s.setBounds(4, {300, 200}); }, FitRule::BoundsReversed, 4, 0,
         {300, 200}},
        {"BoundsBeyondDomain", [](FitSettings& s) { s.setBounds(1, {0.01, 2}); }, FitRule::BoundsOutsideDomain, 1,
         0, {0.01, 2}},
    };
    for (const Bad& b : bad) {
        FitSettings settings;
        // The setters have to accept bad values silently, because this call is outside the try:
        // only validateSettings may throw. Each row starts from fresh settings, so one row's
        // change cannot cause the next row's refusal.
        b.change(settings);
        try {
            validateSettings(settings);
            ADD_FAILURE() << b.name << ": accepted";
        } catch (const FitSettingsError& e) {
            EXPECT_EQ(e.rule, b.rule) << b.name;
            EXPECT_EQ(e.parameter, b.parameter) << b.name;
            if (b.rule == FitRule::FixedOutsideBounds) {
                // NaN is not equal to itself, so the row that fixes a parameter at NaN needs the
                // second test.
                EXPECT_TRUE(e.value == b.value || (std::isnan(e.value) && std::isnan(b.value))) << b.name;
            }
            if (b.parameter != kNoParameter) {
                EXPECT_EQ(e.bounds, b.bounds) << b.name;
            }
        }
    }
    FitSettings reversed;
    reversed.exclude = {{1460, 1340}};
    try {
        validateSettings(reversed);
        ADD_FAILURE() << "a reversed window accepted";
    } catch (const FitSettingsError& e) {
        EXPECT_EQ(e.rule, FitRule::WindowReversed);
        // The extra parentheses keep the macro from taking the comma inside the braces as the
        // start of another argument.
        EXPECT_EQ(e.window, (WavelengthWindow{1460, 1340}));
    }
}

TEST(WindowList, ReadsWindowsAndNamesTheBadPart) {
    // Blanks around numbers and colons are ignored, and the empty part between the two commas is
    // skipped, not refused.
    std::vector<WavelengthWindow> windows = parseWindowList(" 1340:1460, ,1790 : 1960 ");
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[1], (WavelengthWindow{1790, 1960}));
    // The error carries only the part that failed: in the second row the good 1340:1460 is left
    // out. The flag separates a well-formed window with its ends swapped from text that is no
    // window at all, which includes a missing colon, a third number and an infinite end.
    const std::pair<const char*, WindowListError> bad[] = {
        {"1340-1460", {"1340-1460", false}},
        {"1340:1460,1460:1340", {"1460:1340", true}},
        {"1:2:3", {"1:2:3", false}},
        {"400:inf", {"400:inf", false}},
    };
    for (const auto& [text, expected] : bad) {
        try {
            parseWindowList(text);
            ADD_FAILURE() << text << ": accepted";
        } catch (const WindowListError& e) {
            EXPECT_EQ(e.part, expected.part) << text;
            EXPECT_EQ(e.reversed, expected.reversed) << text;
        }
    }
}

TEST(SpectrumFit, SamplesOutsideTheFitOrTooFewAreRefused) {
    SpectrumFitter both(builtinSpectra(), [] {
        FitSettings s;
        s.use = FitQuantities::Both;
        return s;
    }());
    try {
        both.fit(spectrumOf(LeafParameters{}, kR));
        FAIL() << "fitted T that the spectrum does not have";
    } catch (const FitSettingsError& e) {
        EXPECT_EQ(e.rule, FitRule::QuantityMissing);
        EXPECT_EQ(e.quantity, FitQuantity::Transmittance);
        EXPECT_EQ(e.source, "model");
    }
    FitSettings narrow;
    narrow.exclude = {{400, 2480}};  // leaves 2485..2500: 4 samples of R and T
    try {
        SpectrumFitter(builtinSpectra(), narrow).fit(spectrumOf(LeafParameters{}, kRT));
        FAIL() << "fitted eight parameters and the surface reflectance on eight samples";
    } catch (const FitSettingsError& e) {
        EXPECT_EQ(e.rule, FitRule::TooFewSamples);
        EXPECT_EQ(e.samples, 8u);
        EXPECT_EQ(e.needed, 10u);
        EXPECT_TRUE(e.surface);
    }
}

// Beyond 1000 nm the pigment and albino spectra are zero: without the visible
// samples nothing tells those two contents apart from zero or anything else.
TEST(SpectrumFit, ParametersTheSamplesCannotSeeAreNotIdentifiableAndGetNoNumber) {
    FitSettings settings;
    settings.exclude = {{400, 1000}};
    LeafParameters leaf = leafWith({{"waterContent", 220}, {"leafThickness", 2.5}});
    FitResult r = SpectrumFitter(builtinSpectra(), settings).fit(spectrumOf(leaf, kRT));
    // One parameter that cannot be determined sets the status of the whole fit, yet the others
    // keep their values and errors, as water shows below.
    EXPECT_EQ(r.status, FitStatus::NotIdentifiable);
    for (const char* blind : {"chlorophyllContent", "albinoAbsorption"}) {
        // findParameter points into kParameterTable, so subtracting the start of the table gives
        // the index that estimates uses.
        const ParameterEstimate& e = r.estimates[static_cast<std::size_t>(findParameter(blind) - kParameterTable.data())];
        EXPECT_FALSE(e.identifiable) << blind;
        EXPECT_TRUE(std::isnan(e.standardError)) << blind;
    }
    const std::size_t water = 4;
    EXPECT_TRUE(r.estimates[water].identifiable);
    EXPECT_NEAR(r.parameters.waterContent, 220, 1e-4 * width(water));
    EXPECT_TRUE(std::isfinite(r.estimates[water].standardError));
}

// A parameter on its bound is flagged and held: no standard error and no
// covariance row, while the others keep theirs.
TEST(SpectrumFit, AParameterOnABoundIsFlaggedAndLeftOutOfTheCovariance) {
    LeafParameters leaf = leafWith({{"chlorophyllContent", 0}, {"waterContent", 150}});
    FitResult r = fitterFor(kRT).fit(spectrumOf(leaf, kRT));
    EXPECT_EQ(r.status, FitStatus::AtBound);
    const std::size_t chlorophyll = 3;
    EXPECT_TRUE(r.estimates[chlorophyll].atBound);
    EXPECT_TRUE(std::isnan(r.estimates[chlorophyll].standardError));
    const std::size_t p = r.freeIndices.size();
    // The covariance is a p by p matrix stored row by row and covers the free parameters only, so
    // its rows follow freeIndices and not the table. With the cell diameter held and the rest free
    // in table order, index 3 is row 2.
    auto row = static_cast<std::size_t>(std::find(r.freeIndices.begin(), r.freeIndices.end(), 3) -
                                        r.freeIndices.begin());
    for (std::size_t j = 0; j < p; ++j) EXPECT_TRUE(std::isnan(r.covariance[row * p + j]));
    for (std::size_t j = 0; j < p; ++j)
        if (j != row) {
            // A diagonal of 1 shows that the other parameters still have a finite variance of
            // their own, so the NaN of the held row has not spread to them.
            EXPECT_NEAR(r.correlation[j * p + j], 1, 1e-12);
        }
}

// With the default absorption, an air-space determinant above about 0.067
// leaves the quadratic of Rinf without a real root in part of the near
// infrared. A leaf just below fits with steps that reach into that region:
// they must be rejected, not poison the fit.
TEST(SpectrumFit, StepsIntoTheModelsNaNRegionAreRejected) {
    LeafParameters edge = leafWith({{"airSpaceDeterminant", 0.066}});
    LeafParameters over = leafWith({{"airSpaceDeterminant", 0.07}});
    // The leaf to be recovered must be finite at each sample, or the fit would start from a
    // spectrum with holes in it.
    for (int i = 0; i < kSampleCount; ++i)
        ASSERT_FALSE(std::isnan(computeLeafOptics(edge, builtinSpectra(), i).reflectance)) << i;
    int nanSamples = 0;
    for (int i = 0; i < kSampleCount; ++i)
        nanSamples += std::isnan(computeLeafOptics(over, builtinSpectra(), i).reflectance);
    ASSERT_GT(nanSamples, 0) << "the fixture must border the NaN region";
    FitResult r = fitterFor(kRT).fit(spectrumOf(edge, kRT));
    // Here only Converged will do: 0.066 lies inside the parameter's range, so ending on a bound
    // would mean that the fit had been driven away from the leaf.
    EXPECT_EQ(r.status, FitStatus::Converged);
    EXPECT_LT(r.cost, 1e-12);
    for (std::size_t k = 0; k < kParameterCount; ++k)
        EXPECT_NEAR(r.parameters.*kParameterTable[k].member, edge.*kParameterTable[k].member,
                    1e-4 * width(k))
            << kParameterTable[k].field;
}

// The residuals remember their last point and their last point with a
// Jacobian. In the order a solver asks, every answer must equal a fresh
// evaluation's, bit for bit, while computing only the leaves not yet known.
TEST(LeafResiduals, RememberedEvaluationsEqualFreshOnesAndCostOnlyWhatIsMissing) {
    const FitSettings settings;
    const FreeParameters free = freeParametersOf(settings);
    const BatchEngine engine(builtinSpectra());
    const FitSamples samples = selectSamples(spectrumOf(LeafParameters{}, kRT), settings, free.size());
    // Turns a leaf into the solver's coordinates: one scaled value for each free parameter, in the
    // order of free.indices, which is the order Evaluate reads.
    const auto unitPoint = [&](const LeafParameters& leaf) {
        std::vector<double> u;
        for (int k : free.indices) u.push_back(toUnit(k, leaf.*kParameterTable[k].member));
        return u;
    };
    const std::vector<double> a = unitPoint(leafWith({{"leafThickness", 1.5}}));
    const std::vector<double> b = unitPoint(leafWith({{"leafThickness", 1.6}}));
    const std::vector<double> nan = unitPoint(leafWith({{"airSpaceDeterminant", 0.07}}));
    // The absorption terms, the air space and the thickness perturbed.
    const int p = 3;
    // One request to the residuals; runs is the number of leaves the model may compute to answer
    // it. u is a reference, so the points above must outlive the steps.
    struct Step {
        const char* what;
        const std::vector<double>& u;
        bool jacobian;
        int runs;
    };
    // The order matters, as each count depends on what the earlier steps left in memory. The
    // Jacobian at a costs 3 leaves, not 4, since the trial already computed a itself. Going back
    // to a costs nothing and does not push out b, whose Jacobian then also costs 3. The NaN point
    // costs 1 once; its Jacobian is refused without perturbing any leaf, and b's Jacobian survives
    // that refusal.
    const Step steps[] = {
        {"a trial's residuals", a, false, 1},
        {"the Jacobian where the trial was taken", a, true, p},
        {"another trial", b, false, 1},
        {"a new solver run at the last Jacobian's point", a, true, 0},
        {"its residuals alone", a, false, 0},
        {"the Jacobian at the other trial", b, true, p},
        {"a trial into the NaN region", nan, false, 1},
        {"the same trial again", nan, false, 0},
        {"the Jacobian there", nan, true, 0},
        {"back at the last Jacobian's point", b, true, 0},
    };
    const std::size_t n = samples.samples.size();
    FitMemory memory;
    LeafResiduals remembering(engine, samples, free, memory);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Memory that starts empty makes this evaluation compute everything, which gives the
        // reference for the remembered answer.
        FitMemory freshMemory;
        LeafResiduals fresh(engine, samples, free, freshMemory);
        std::vector<double> r(n), j(n * free.size()), freshR(n), freshJ(n * free.size());
        double* jacobian = j.data();
        double* freshJacobian = freshJ.data();
        const double* u = step.u.data();
        const int before = remembering.evaluations();
        // Evaluate takes arrays of pointers, one for each block of parameters. There is a single
        // block, so the address of one pointer serves; null in place of the Jacobian asks for the
        // residuals alone.
        bool finite = remembering.Evaluate(&u, r.data(), step.jacobian ? &jacobian : nullptr);
        bool freshFinite = fresh.Evaluate(&u, freshR.data(), step.jacobian ? &freshJacobian : nullptr);
        EXPECT_EQ(remembering.evaluations() - before, step.runs);
        ASSERT_EQ(finite, freshFinite);
        // For a point without finite results only the refusal itself is compared, not the contents
        // of the buffers.
        if (!finite) continue;
        EXPECT_EQ(r, freshR);
        EXPECT_EQ(remembering.modelValues(), fresh.modelValues());
        if (step.jacobian) {
            EXPECT_EQ(j, freshJ);
        }
    }
}

// The Jacobian through the absorption terms (three perturbed leaves and the
// chain rule) against central differences of each free parameter on its
// own, for sets of free parameters that take every path: the default eight,
// the cell diameter free, the structure alone, the absorbers alone.
TEST(LeafResiduals, JacobianEqualsEachParametersOwnDifferences) {
    const BatchEngine engine(builtinSpectra());
    const LeafParameters leaf = leafWith({{"chlorophyllContent", 45}, {"waterContent", 120}, {"leafThickness", 2.3}});
    const std::vector<std::vector<const char*>> freeSets = {
        {"airSpaceDeterminant", "leafThickness", "chlorophyllContent", "waterContent",
         "ligninCelluloseContent", "nitrogenContent", "albinoAbsorption", "baselineAbsorption"},
        {"cellDiameter", "leafThickness", "chlorophyllContent", "baselineAbsorption"},
        {"airSpaceDeterminant", "leafThickness"},
        {"waterContent", "albinoAbsorption"},
    };
    for (const auto& names : freeSets) {
        FitSettings settings;
        settings.values = leaf;
        settings.free.fill(false);
        for (const char* name : names)
            settings.free[static_cast<std::size_t>(findParameter(name) - kParameterTable.data())] = true;
        const FreeParameters free = freeParametersOf(settings);
        const FitSamples samples = selectSamples(spectrumOf(LeafParameters{}, kRT), settings, free.size());
        FitMemory memory;
        LeafResiduals residuals(engine, samples, free, memory);
        const std::size_t n = samples.samples.size(), p = free.size();
        std::vector<double> u;
        for (int k : free.indices) u.push_back(toUnit(k, leaf.*kParameterTable[k].member));
        std::vector<double> r(n), jacobian(n * p);
        const double* point = u.data();
        double* block = jacobian.data();
        ASSERT_TRUE(residuals.Evaluate(&point, r.data(), &block));
        constexpr double h = 1e-5;
        for (std::size_t j = 0; j < p; ++j) {
            // Central differences of the residuals themselves, the surface
            // reflectance at its best value on either side as in the fit.
            std::vector<double> sides[2] = {std::vector<double>(n), std::vector<double>(n)};
            for (int side = 0; side < 2; ++side) {
                std::vector<double> v = u;
                v[j] += side == 0 ? h : -h;
                const double* shifted = v.data();
                ASSERT_TRUE(residuals.Evaluate(&shifted, sides[side].data(), nullptr));
            }
            double largest = 0, worst = 0;
            for (std::size_t k = 0; k < n; ++k) {
                double central = (sides[0][k] - sides[1][k]) / (2 * h);
                largest = std::max(largest, std::abs(central));
                worst = std::max(worst, std::abs(jacobian[k * p + j] - central));
            }
            // Forward against central differences of a model whose last
            // bits are noise where absorption is small (the 49th iterate):
            // both agree to about 1e-5 of the column's largest entry.
            EXPECT_LT(worst, 1e-4 * largest)
                << names.size() << " free, column of " << kParameterTable[free.indices[j]].field;
            EXPECT_GT(largest, 0) << kParameterTable[free.indices[j]].field;
        }
    }
}

// At the edge of the model's domain (past it the quadratic of Rinf has no
// real root) a forward step of the Jacobian lands outside; the step the
// other way gives a finite Jacobian, so the solver can go on from there.
TEST(LeafResiduals, JacobianAtTheEdgeOfTheDomainStepsTheOtherWay) {
    const BatchEngine engine(builtinSpectra());
    FitSettings settings;
    settings.free.fill(false);
    for (const char* name : {"airSpaceDeterminant", "chlorophyllContent"})
        settings.free[static_cast<std::size_t>(findParameter(name) - kParameterTable.data())] = true;
    const FreeParameters free = freeParametersOf(settings);
    const FitSamples samples = selectSamples(spectrumOf(LeafParameters{}, kRT), settings, free.size());
    const std::size_t n = samples.samples.size();
    std::vector<double> r(n), jacobian(n * free.size());
    // New memory for each call, so that no answer comes from a point evaluated earlier.
    const auto finiteAt = [&](const std::vector<double>& u, bool withJacobian) {
        FitMemory memory;
        LeafResiduals residuals(engine, samples, free, memory);
        const double* point = u.data();
        double* block = jacobian.data();
        return residuals.Evaluate(&point, r.data(), withJacobian ? &block : nullptr);
    };
    // Between an air space inside the domain and one past its edge (the
    // chlorophyll at its default), the last finite point.
    const int x = free.indices[0];
    const double chlorophyll = toUnit(free.indices[1], LeafParameters{}.chlorophyllContent);
    std::vector<double> inside = {toUnit(x, 0.045), chlorophyll}, outside = {toUnit(x, 0.07), chlorophyll};
    ASSERT_TRUE(finiteAt(inside, false));
    ASSERT_FALSE(finiteAt(outside, false));
    // Bisection that keeps `inside` finite and `outside` not. Each pass halves the gap, so 80
    // passes are more than a double can resolve: the two ends become neighbouring numbers and
    // further passes change nothing.
    for (int k = 0; k < 80; ++k) {
        std::vector<double> middle = {(inside[0] + outside[0]) / 2, chlorophyll};
        (finiteAt(middle, false) ? inside : outside) = middle;
    }
    // Makes sure that the point found is really at the edge: a step of only 1e-7 must already
    // leave the domain, or the next check would not exercise the step the other way.
    std::vector<double> stepped = {inside[0] + 1e-7, chlorophyll};
    ASSERT_FALSE(finiteAt(stepped, false)) << "the forward step must land outside";
    ASSERT_TRUE(finiteAt(inside, true));
    for (double v : jacobian) ASSERT_TRUE(std::isfinite(v));
}

TEST(SpectrumFit, SigmasWeightTheSamplesAndSetTheScaleOfTheErrors) {
    // The same noise-free spectrum with sigmas 0.01 and 0.02: the fit is the
    // same, and the standard errors, which then come from the sigmas alone,
    // double.
    MeasuredSpectrum measured = spectrumOf(leafWith({{"waterContent", 200}}), kRT);
    // Both quantities get the same constant sigma, and hasSigma has to be set as well, since
    // spectrumOf leaves it alone.
    auto withSigma = [&](double sigma) {
        MeasuredSpectrum m = measured;
        m.reflectance.sigma.fill(sigma);
        m.transmittance.sigma.fill(sigma);
        m.reflectance.hasSigma = m.transmittance.hasSigma = true;
        return fitterFor(kRT).fit(m);
    };
    FitResult a = withSigma(0.01), b = withSigma(0.02);
    // Starts at 1 because parameter 0, the cell diameter, is held by default and has no standard
    // error to compare.
    for (std::size_t k = 1; k < kParameterCount; ++k) {
        EXPECT_NEAR(b.estimates[k].value, a.estimates[k].value, 1e-6 * width(k));
        // Weights go with 1 / sigma^2, so variances go with sigma^2 and standard errors with
        // sigma: 0.02 / 0.01 = 2.
        EXPECT_NEAR(b.estimates[k].standardError / a.estimates[k].standardError, 2, 1e-3)
            << kParameterTable[k].field;
    }
}

TEST(SpectrumFit, FitAllGivesWhatFitGivesOnEveryThread) {
    std::vector<MeasuredSpectrum> spectra;
    // Water and thickness both differ between the spectra, with thickness running from 1.2 to 5.7,
    // so a result stored in the wrong place would show.
    for (double water : {20.0, 140.0, 260.0, 380.0, 470.0})
        spectra.push_back(spectrumOf(leafWith({{"waterContent", water}, {"leafThickness", 1 + water / 100}}), kRT));
    // One place for each spectrum has to exist beforehand; fitAll fills results[s] from
    // spectra[s].
    std::vector<FitResult> results(spectra.size());
    std::size_t lastProgress = 0;
    // The callback writes to a plain variable, so its calls must not overlap, and the last one has
    // to report all five spectra.
    fitterFor(kRT).fitAll(spectra, results, 3, [&](std::size_t done) { lastProgress = done; });
    EXPECT_EQ(lastProgress, spectra.size());
    for (std::size_t s = 0; s < spectra.size(); ++s) {
        FitResult alone = fitterFor(kRT).fit(spectra[s]);
        // Exact equality is meant: a result may depend neither on the thread that made it nor on
        // the spectra fitted before it.
        EXPECT_EQ(results[s].cost, alone.cost) << s;
        EXPECT_EQ(results[s].parameters.waterContent, alone.parameters.waterContent) << s;
    }
}

// A spectrum without data and one the settings refuse (no transmittance
// where both are fitted) stop no other: each gets its status and NaN, the
// others the very fits of fit(); without words for a refusal it throws.
TEST(SpectrumFit, FitAllGivesNoDataAndRefusedTheirStatusAndFitsTheOthers) {
    std::vector<MeasuredSpectrum> spectra{spectrumOf(leafWith({{"waterContent", 140.0}}), kRT), MeasuredSpectrum{},
                                          spectrumOf(leafWith({{"waterContent", 140.0}}), kR),
                                          spectrumOf(leafWith({{"waterContent", 380.0}}), kRT)};
    spectra[1].source = "empty";
    spectra[2].source = "reflectance only";
    std::vector<FitResult> results(spectra.size());
    fitterFor(kRT).fitAll(spectra, results, 2, {}, {},
                          [](const FitSettingsError& e) { return e.source + ": refused as it should be"; });
    EXPECT_EQ(statusText(results[1]), "no data");
    EXPECT_EQ(statusText(results[2]), "refused: reflectance only: refused as it should be");
    for (std::size_t s : {1u, 2u}) {
        EXPECT_FALSE(fitted(results[s])) << s;
        EXPECT_TRUE(std::isnan(results[s].parameters.waterContent)) << s;
        EXPECT_TRUE(std::isnan(results[s].estimates[4].standardError)) << s;
        EXPECT_EQ(results[s].reflectanceSamples + results[s].evaluations, 0) << s;
    }
    for (std::size_t s : {0u, 3u}) {
        const FitResult alone = fitterFor(kRT).fit(spectra[s]);
        EXPECT_EQ(results[s].cost, alone.cost) << s;
        EXPECT_EQ(results[s].parameters.waterContent, alone.parameters.waterContent) << s;
    }
    EXPECT_EQ(fitterFor(kRT).fit(spectra[1]).status, FitStatus::NoData);
    EXPECT_THROW(fitterFor(kRT).fitAll(spectra, results, 2), FitSettingsError);
}

}  // namespace
}  // namespace foliara
