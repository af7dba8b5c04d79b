// Canopy fits in Sentinel-2 bands, on one core and on all of them: 200
// canopies simulated over the default soil with noise of 0.004, fitted for
// the default unknowns (leaf area index, chlorophyll, water, dry matter,
// mean leaf angle, soil brightness). The start table is built once, before
// the timing, as a fit of many spectra builds it once.

#include <benchmark/benchmark.h>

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

CanopyFitSettings benchSettings() {
    CanopyFitSettings s;
    s.drySoil = drySoilTable;
    s.wetSoil = wetSoilTable;
    s.canopyValues.solarZenith = 35, s.canopyValues.viewZenith = 10, s.canopyValues.relativeAzimuth = 60;
    return s;
}

const std::vector<MeasuredSpectrum>& canopies() {
    static const std::vector<MeasuredSpectrum> measured = [] {
        auto bands = std::make_shared<const BandSet>(shippedBandSet(*findShippedSensor("sentinel-2a")));
        CoefficientSpectra spectra = builtinSpectra();
        std::mt19937 random(17);
        auto in = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
        std::normal_distribution<double> noise(0, 0.004);
        std::vector<MeasuredSpectrum> out;
        for (int k = 0; k < 200; ++k) {
            LeafParameters leaf;
            leaf.chlorophyllContent = in(150, 550), leaf.waterContent = in(60, 250), leaf.ligninCelluloseContent = in(25, 70);
            CanopyParameters c = benchSettings().canopyValues;
            c.leafAreaIndex = in(0.8, 5), c.averageLeafAngle = in(30, 70), c.soilBrightness = in(0.7, 1.3);
            LeafSpectra l = computeLeafSpectra(leaf, spectra);
            SampleArray soil = mixedSoil(drySoilTable, wetSoilTable, c.soilBrightness, c.soilMoisture);
            CanopySpectra canopy = computeCanopySpectra(l.reflectance, l.transmittance, soil, c);
            MeasuredSpectrum m;
            m.source = "canopy " + std::to_string(k);
            m.reflectance.present = m.reflectance.hasSigma = true;
            m.bandReflectance.value.resize(bands->size());
            m.bandReflectance.sigma.assign(bands->size(), 0.004);
            bands->apply(canopy.rtoc.data(), m.bandReflectance.value.data());
            for (double& v : m.bandReflectance.value) v += noise(random);
            m.bands = bands;
            out.push_back(std::move(m));
        }
        return out;
    }();
    return measured;
}

void BM_CanopyFitSentinel2(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    static const CoefficientSpectra spectra = builtinSpectra();
    CanopyFitter fitter(spectra, benchSettings(), threads);
    const std::vector<MeasuredSpectrum>& measured = canopies();
    std::vector<CanopyFitResult> results(measured.size());
    for (auto _ : state) {
        fitter.fitAll(measured, results, threads);
        benchmark::DoNotOptimize(results.data());
    }
    long evaluations = 0, iterations = 0;
    for (const CanopyFitResult& r : results) evaluations += r.evaluations, iterations += r.iterations;
    state.counters["fits/s"] = benchmark::Counter(static_cast<double>(state.iterations() * measured.size()),
                                                  benchmark::Counter::kIsRate);
    state.counters["canopies/fit"] = static_cast<double>(evaluations) / static_cast<double>(measured.size());
    state.counters["iterations/fit"] = static_cast<double>(iterations) / static_cast<double>(measured.size());
    state.counters["threads"] = threads > 0 ? threads : defaultBatchThreads();
}
BENCHMARK(BM_CanopyFitSentinel2)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace foliara
