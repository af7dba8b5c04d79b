// Canopy fits in Sentinel-2 bands and in 10 nm bands, on one core and on
// all of them: 200 canopies simulated over the default soil with noise of
// 0.004 (the sigmas given), fitted for the default unknowns (leaf area
// index, chlorophyll, water, dry matter, mean leaf angle, soil brightness).
// The start table is built once, before the timing, as a fit of many
// spectra builds it once. Beside the rate, the round trip: the shares of
// fits whose +-1.96 standard errors cover the true leaf area index and
// canopy chlorophyll and water, and the shares that end at a bound or not
// identifiable.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/coefficient_spectra.h"
#include "data/tables/shipped_sensors.h"
#include "data/tables/soil_tables.h"
#include "inversion/canopy_fit.h"
#include "model/batch_engine.h"
#include "model/canopy/canopy_spectra.h"
#include "model/canopy/soil_mix.h"
#include "model/leaf_optics.h"

namespace foliara {
namespace {

// Supplies the soils and angles that both the simulation and the fit use, so the fit holds the
// geometry its spectra were made with. From there truths() draws the canopies, canopiesIn() turns
// them into noisy band values, and BM_CanopyFit times the fitter on them. Result k is later
// compared with truths()[k], so order must be kept from the draw to coverShare.
CanopyFitSettings benchSettings() {
    CanopyFitSettings s;
    s.drySoil = drySoilTable;
    s.wetSoil = wetSoilTable;
    s.canopyValues.solarZenith = 35, s.canopyValues.viewZenith = 10, s.canopyValues.relativeAzimuth = 60;
    return s;
}

// The true parameters behind one simulated spectrum, kept so that the estimates can be checked
// against them.
struct Canopy {
    LeafParameters leaf;
    CanopyParameters canopy;
};

// Both sets are built on the first call, whichever is asked for, and then shared by later calls.
// Any number but 0 selects the 10 nm set.
std::shared_ptr<const BandSet> bandsOf(int set) {
    static const auto sentinel2 = std::make_shared<const BandSet>(shippedBandSet(*findShippedSensor("sentinel-2a")));
    static const auto tenNm = [] {
        std::vector<BandCentre> centres;
        // Centres from 410 to 2490 in steps of 10 give 209 bands.
        for (int nm = 410; nm <= 2490; nm += 10) centres.push_back({std::to_string(nm), double(nm), 10});
        return std::make_shared<const BandSet>(gaussianBandSet(centres, "10 nm"));
    }();
    return set == 0 ? sentinel2 : tenNm;
}

// Drawn once and kept, so the simulation and the coverage check see the same 200 canopies in every
// run.
const std::vector<Canopy>& truths() {
    static const std::vector<Canopy> canopies = [] {
        std::mt19937 random(17);
        auto in = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
        std::vector<Canopy> out;
        for (int k = 0; k < 200; ++k) {
            Canopy t{LeafParameters{}, benchSettings().canopyValues};
            // The six values drawn here are the fit's default unknowns; all others stay at the
            // values the fit holds fixed. The draws share one generator, so adding or moving one
            // changes those that follow.
            t.leaf.chlorophyllContent = in(150, 550), t.leaf.waterContent = in(60, 250), t.leaf.ligninCelluloseContent = in(25, 70);
            t.canopy.leafAreaIndex = in(0.8, 5), t.canopy.averageLeafAngle = in(30, 70), t.canopy.soilBrightness = in(0.7, 1.3);
            out.push_back(t);
        }
        return out;
    }();
    return canopies;
}

// The noise generator is seeded anew in each call, so runs that differ only in threads fit
// identical data.
std::vector<MeasuredSpectrum> canopiesIn(const std::shared_ptr<const BandSet>& bands) {
    CoefficientSpectra spectra = builtinSpectra();
    std::mt19937 random(29);
    std::normal_distribution<double> noise(0, 0.004);
    std::vector<MeasuredSpectrum> out;
    for (const Canopy& t : truths()) {
        LeafSpectra l = computeLeafSpectra(t.leaf, spectra);
        SampleArray soil = mixedSoil(drySoilTable, wetSoilTable, t.canopy.soilBrightness, t.canopy.soilMoisture);
        CanopySpectra canopy = computeCanopySpectra(l.reflectance, l.transmittance, soil, t.canopy);
        MeasuredSpectrum m;
        m.source = "canopy " + std::to_string(out.size());
        m.reflectance.present = m.reflectance.hasSigma = true;
        m.bandReflectance.value.resize(bands->size());
        // The sigma given equals the spread of the noise added below. Change both together, or the
        // standard errors no longer match the scatter and the covered shares shift.
        m.bandReflectance.sigma.assign(bands->size(), 0.004);
        bands->apply(canopy.rtoc.data(), m.bandReflectance.value.data());
        for (double& v : m.bandReflectance.value) v += noise(random);
        m.bands = bands;
        out.push_back(std::move(m));
    }
    return out;
}

// Takes two accessors so that one loop serves both plain parameters and products such as canopy
// water. It divides by the number of all results, so they must not be empty.
double coverShare(const std::vector<CanopyFitResult>& results, auto estimateOf, auto truthOf) {
    int covered = 0;
    for (std::size_t k = 0; k < results.size(); ++k) {
        ParameterEstimate e = estimateOf(results[k]);
        // An estimate of 3.2 with a standard error of 0.2 covers truths from 2.808 to 3.592. A NaN
        // standard error makes the comparison false, so that fit counts as not covered.
        covered += std::abs(e.value - truthOf(truths()[k])) <= 1.96 * e.standardError;
    }
    return static_cast<double>(covered) / static_cast<double>(results.size());
}

// range(0): threads (0: all cores); range(1): 0 Sentinel-2, 1 10 nm bands.
void BM_CanopyFit(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    static const CoefficientSpectra spectra = builtinSpectra();
    // Built outside the loop, so the start table's cost is not in fits/s.
    CanopyFitter fitter(spectra, benchSettings(), threads);
    const std::vector<MeasuredSpectrum> measured = canopiesIn(bandsOf(static_cast<int>(state.range(1))));
    std::vector<CanopyFitResult> results(measured.size());
    for (auto _ : state) {
        fitter.fitAll(measured, results, threads);
        benchmark::DoNotOptimize(results.data());
    }
    long evaluations = 0, iterations = 0;
    int atBound = 0, notIdentifiable = 0;
    // Each pass overwrites the results, so these sums describe the last pass alone and are divided
    // by the number of spectra, not by the iterations.
    for (const CanopyFitResult& r : results) {
        evaluations += r.evaluations, iterations += r.iterations;
        atBound += r.status == FitStatus::AtBound;
        notIdentifiable += r.status == FitStatus::NotIdentifiable;
    }
    const double n = static_cast<double>(measured.size());
    state.counters["fits/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate);
    state.counters["canopies/fit"] = static_cast<double>(evaluations) / n;
    state.counters["iterations/fit"] = static_cast<double>(iterations) / n;
    state.counters["threads"] = threads > 0 ? threads : defaultBatchThreads();
    // Relies on leaf area index being the first of the canopy unknowns.
    state.counters["LAI covered"] = coverShare(results, [](const CanopyFitResult& r) { return r.canopyEstimates[0]; },
                                               [](const Canopy& t) { return t.canopy.leafAreaIndex; });
    // Canopy totals are per ground area: leaf content times leaf area index, so 400 in the leaf at
    // an index of 3 is a truth of 1200.
    state.counters["chl covered"] = coverShare(results, [](const CanopyFitResult& r) { return r.canopyChlorophyll; },
                                               [](const Canopy& t) { return t.leaf.chlorophyllContent * t.canopy.leafAreaIndex; });
    state.counters["water covered"] = coverShare(results, [](const CanopyFitResult& r) { return r.canopyWater; },
                                                 [](const Canopy& t) { return t.leaf.waterContent * t.canopy.leafAreaIndex; });
    state.counters["at bound"] = atBound / n;
    state.counters["not identifiable"] = notIdentifiable / n;
}
// Each pair is threads, then bands: both band sets run on one core and on all. Three passes over
// 200 canopies make 600 timed fits per run.
BENCHMARK(BM_CanopyFit)
    ->ArgNames({"threads", "bands"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kSecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace
}  // namespace foliara
