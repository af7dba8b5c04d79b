// A leaf spectrum alone against the same leaf in a canopy over the default
// soil, on one core, side by side: the canopy's share is the second's time
// over the first's. Each canopy is computed from its parameters (leaf
// angles, geometry and hot spot included), as a lookup table's row is.

#include <benchmark/benchmark.h>

#include "data/coefficient_spectra.h"
#include "data/tables/soil_tables.h"
#include "model/canopy/canopy_spectra.h"
#include "model/canopy/soil_mix.h"
#include "model/leaf_optics.h"

namespace foliara {
namespace {

void BM_LeafAlone(benchmark::State& state) {
    const CoefficientSpectra& spectra = builtinSpectra();
    LeafParameters leaf;
    for (auto _ : state) benchmark::DoNotOptimize(computeLeafSpectra(leaf, spectra));
    state.counters["spectra/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LeafAlone);

void BM_LeafInACanopy(benchmark::State& state) {
    const CoefficientSpectra& spectra = builtinSpectra();
    LeafParameters leaf;
    CanopyParameters canopy;
    canopy.viewZenith = 20, canopy.relativeAzimuth = 40;
    SampleArray soil = mixedSoil(drySoilTable, wetSoilTable, canopy.soilBrightness, canopy.soilMoisture);
    for (auto _ : state) {
        LeafSpectra l = computeLeafSpectra(leaf, spectra);
        benchmark::DoNotOptimize(computeCanopySpectra(l.reflectance, l.transmittance, soil, canopy));
    }
    state.counters["spectra/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LeafInACanopy);

}  // namespace
}  // namespace foliara
