// Fits per second: one core, all cores, and every thread count between, on
// the noisy spectra of random leaves inside the ranges (Gaussian noise of
// 0.005 on R and T), the same leaves in Sentinel-2A's bands, and the start
// table's cost once per set of settings.
// bench/fit_comparison.py runs scipy's least_squares on spectra made the same
// way, beside the same fits through the Python module.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "bench/noisy_spectra.h"
#include "data/coefficient_spectra.h"
#include "data/tables/shipped_sensors.h"
#include "inversion/fit_samples.h"
#include "inversion/free_parameters.h"
#include "inversion/leaf_residuals.h"
#include "inversion/spectrum_fit.h"
#include "model/batch_engine.h"
#include "model/leaf_optics.h"

namespace foliara {
namespace {

constexpr double kNoise = 0.005;
constexpr std::size_t kSpectra = 240;

const std::vector<MeasuredSpectrum>& noisySpectra() {
    static const std::vector<MeasuredSpectrum> measured = [] {
        std::mt19937_64 random(2026);
        std::vector<LeafParameters> leaves(kSpectra);
        for (LeafParameters& leaf : leaves) leaf = bench::randomLeaf(random);
        std::vector<double> results(kSpectra * kBatchValuesPerLeaf);
        BatchEngine(builtinSpectra()).compute(leaves, results.data());
        std::vector<MeasuredSpectrum> out;
        for (std::size_t k = 0; k < kSpectra; ++k)
            out.push_back(bench::noisySpectrum(results.data() + k * kBatchValuesPerLeaf, kNoise,
                                               random, "leaf " + std::to_string(k)));
        return out;
    }();
    return measured;
}

// The same leaves as a sensor sees them: R and T in Sentinel-2A's 13 bands,
// with the same noise on each band value.
const std::vector<MeasuredSpectrum>& sentinel2Spectra() {
    static const std::vector<MeasuredSpectrum> measured = [] {
        auto bands = std::make_shared<const BandSet>(shippedBandSet(*findShippedSensor("sentinel-2a")));
        std::mt19937_64 random(2026);
        std::vector<LeafParameters> leaves(kSpectra);
        for (LeafParameters& leaf : leaves) leaf = bench::randomLeaf(random);
        std::vector<double> results(kSpectra * kBatchValuesPerLeaf);
        BatchEngine(builtinSpectra()).compute(leaves, results.data());
        std::normal_distribution<double> gauss(0, kNoise);
        std::vector<MeasuredSpectrum> out;
        for (std::size_t k = 0; k < kSpectra; ++k) {
            MeasuredSpectrum m;
            m.source = "leaf " + std::to_string(k);
            for (int q = 1; q <= 2; ++q) {
                GridSeries& grid = q == 1 ? m.reflectance : m.transmittance;
                BandSeries& series = q == 1 ? m.bandReflectance : m.bandTransmittance;
                grid.present = true;
                grid.value.fill(std::nan(""));
                grid.sigma.fill(std::nan(""));
                series.value.resize(bands->size());
                series.sigma.assign(bands->size(), std::nan(""));
                bands->apply(results.data() + k * kBatchValuesPerLeaf + q * kSampleCount, series.value.data());
                for (double& v : series.value) v += gauss(random);
            }
            m.bands = bands;
            out.push_back(std::move(m));
        }
        return out;
    }();
    return measured;
}

void fitMeasured(benchmark::State& state, std::span<const MeasuredSpectrum> measured, int threads) {
    SpectrumFitter fitter(builtinSpectra(), FitSettings{});
    const std::size_t count = measured.size();
    std::vector<FitResult> results(count);
    long evaluations = 0;
    for (auto _ : state) {
        fitter.fitAll(measured, results, threads);
        benchmark::DoNotOptimize(results.data());
    }
    for (const FitResult& r : results) evaluations += r.evaluations;
    state.counters["fits/s"] = benchmark::Counter(static_cast<double>(state.iterations() * count),
                                                  benchmark::Counter::kIsRate);
    state.counters["model runs/fit"] = static_cast<double>(evaluations) / static_cast<double>(count);
    state.counters["threads"] = threads > 0 ? threads : defaultBatchThreads();
}

void fitSpectra(benchmark::State& state, std::size_t count, int threads) {
    fitMeasured(state, std::span<const MeasuredSpectrum>(noisySpectra().data(), count), threads);
}

void BM_FitOneCore(benchmark::State& state) { fitSpectra(state, 60, 1); }

void BM_FitAllCores(benchmark::State& state) { fitSpectra(state, kSpectra, 0); }

// Beside BM_FitAllCores: the same leaves fitted in Sentinel-2A's bands
// (26 values) instead of the 842 grid samples.
void BM_FitSentinel2BandsAllCores(benchmark::State& state) { fitMeasured(state, sentinel2Spectra(), 0); }

// The speed-up is fits/s here over fits/s at threads:1.
void BM_FitThreads(benchmark::State& state) {
    fitSpectra(state, kSpectra, static_cast<int>(state.range(0)));
}

void fitThreadCounts(benchmark::internal::Benchmark* b) {
    for (int t : {1, 2, 4, 8}) b->Arg(t);
    if (defaultBatchThreads() > 8) b->Arg(defaultBatchThreads());
}

// What every SpectrumFitter costs before its first fit: the start table.
void BM_StartTable(benchmark::State& state) {
    for (auto _ : state) {
        SpectrumFitter fitter(builtinSpectra(), FitSettings{}, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(&fitter);
    }
}

// One Jacobian of a fit of eight free parameters: as the fit computes it
// (the point and three perturbed leaves: the absorption terms, the air space
// and the thickness, the six absorbers' columns by the chain rule); and the
// point with its eight perturbations, in one batch-engine call, leaf by leaf
// through the batch engine, and through the single-sample path.
std::vector<LeafParameters> jacobianLeaves() {
    std::vector<LeafParameters> leaves(9);
    for (std::size_t j = 1; j < leaves.size(); ++j)
        leaves[j].*kParameterTable[j].member *= 1 + 1e-7;
    return leaves;
}

void BM_JacobianOneBatchCall(benchmark::State& state) {
    BatchEngine engine(builtinSpectra());
    std::vector<LeafParameters> leaves = jacobianLeaves();
    std::vector<double> results(leaves.size() * kBatchValuesPerLeaf);
    for (auto _ : state) {
        engine.compute(leaves, results.data(), 1);
        benchmark::DoNotOptimize(results.data());
    }
}

void BM_JacobianLeafByLeaf(benchmark::State& state) {
    BatchEngine engine(builtinSpectra());
    std::vector<LeafParameters> leaves = jacobianLeaves();
    std::vector<double> results(leaves.size() * kBatchValuesPerLeaf);
    for (auto _ : state) {
        for (std::size_t k = 0; k < leaves.size(); ++k)
            engine.compute(std::span(leaves).subspan(k, 1), results.data() + k * kBatchValuesPerLeaf, 1);
        benchmark::DoNotOptimize(results.data());
    }
}

void BM_JacobianSingleSamplePath(benchmark::State& state) {
    std::vector<LeafParameters> leaves = jacobianLeaves();
    std::vector<double> results(leaves.size() * 2 * kSampleCount);
    for (auto _ : state) {
        for (std::size_t k = 0; k < leaves.size(); ++k)
            for (int i = 0; i < kSampleCount; ++i) {
                LeafOptics o = computeLeafOptics(leaves[k], builtinSpectra(), i);
                results[(2 * k) * kSampleCount + i] = o.reflectance;
                results[(2 * k + 1) * kSampleCount + i] = o.transmittance;
            }
        benchmark::DoNotOptimize(results.data());
    }
}

void BM_JacobianThroughTheAbsorption(benchmark::State& state) {
    BatchEngine engine(builtinSpectra());
    FitSettings settings;
    FreeParameters free = freeParametersOf(settings);
    FitSamples samples = selectSamples(noisySpectra().front(), settings, free.size());
    FitMemory memory;
    LeafResiduals residuals(engine, samples, free, memory);
    std::vector<double> u(free.size(), 0.5), r(samples.samples.size()),
        jacobian(samples.samples.size() * free.size());
    double* block = jacobian.data();
    for (auto _ : state) {
        // A new point each time: the residuals remember the last one.
        u[0] = u[0] == 0.5 ? 0.5 + 1e-3 : 0.5;
        const double* point = u.data();
        benchmark::DoNotOptimize(residuals.Evaluate(&point, r.data(), &block));
    }
    state.counters["leaves/Jacobian"] =
        static_cast<double>(residuals.evaluations()) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_JacobianThroughTheAbsorption)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JacobianOneBatchCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JacobianLeafByLeaf)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JacobianSingleSamplePath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartTable)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FitOneCore)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_FitAllCores)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_FitSentinel2BandsAllCores)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_FitThreads)->ArgName("threads")->Apply(fitThreadCounts)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace foliara
