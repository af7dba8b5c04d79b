// One full 421-sample spectrum: through computeLeafSpectra (the batch
// engine for one leaf, as the run computes it), through 421 calls of
// computeLeafOptics, whose interface reflectances are tabulated once, and
// through the literal recomputation of both hemispherical averages at every
// sample. The speed-up is spectra/s over BM_SpectrumRecomputedInterface's.

#include <benchmark/benchmark.h>

#include "data/coefficient_spectra.h"
#include "model/cell_optics.h"
#include "model/interface_reflectance.h"
#include "model/leaf_optics.h"

namespace foliara {
namespace {

CoefficientSpectra builtinSpectra() {
    CoefficientSpectra spectra;
    loadBuiltinSpectra(spectra);
    return spectra;
}

void BM_LeafSpectra(benchmark::State& state) {
    CoefficientSpectra spectra = builtinSpectra();
    LeafParameters parameters;
    for (auto _ : state) benchmark::DoNotOptimize(computeLeafSpectra(parameters, spectra));
    state.counters["spectra/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LeafSpectra);

void BM_SpectrumTabulatedInterface(benchmark::State& state) {
    CoefficientSpectra spectra = builtinSpectra();
    LeafParameters parameters;
    for (auto _ : state) {
        for (int i = 0; i < kSampleCount; ++i)
            benchmark::DoNotOptimize(computeLeafOptics(parameters, spectra, i));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["spectra/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpectrumTabulatedInterface);

void BM_SpectrumRecomputedInterface(benchmark::State& state) {
    CoefficientSpectra spectra = builtinSpectra();
    LeafParameters parameters;
    for (auto _ : state) {
        for (int i = 0; i < kSampleCount; ++i) {
            double n = refractiveIndex(i);
            double re = externalReflectance(n);
            double ri = internalReflectance(n);
            benchmark::DoNotOptimize(leafOpticsOfCell(cellAbsorption(parameters, spectra, i),
                                                      parameters.airSpaceDeterminant,
                                                      parameters.leafThickness, re, ri));
        }
    }
    state.counters["spectra/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpectrumRecomputedInterface);

}  // namespace
}  // namespace foliara
