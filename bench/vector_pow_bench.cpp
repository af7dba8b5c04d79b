// The partial layer's three powers of one leaf's spectrum (421 samples, in
// whole vectors), as the batch engine takes them: through powLanes, and
// through the C library's scalar pow one sample at a time. The vector pow's
// gain is powers/s over BM_ScalarPow's.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "model/leaf_thickness.h"
#include "model/vector_pow.h"
#include "model/wavelength_grid.h"

namespace foliara {
namespace {

constexpr int kLanes = (kSampleCount + kPowLanes - 1) / kPowLanes * kPowLanes;

struct SpectrumPowers {
    std::vector<double> first, second, third;  // the bases, sample by sample
    PartialLayerPowers exponent;
};

// Unit layers of a physical leaf's range, and the fraction of a 1.6 thickness.
SpectrumPowers spectrumPowers() {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> share(0, 1);
    SpectrumPowers p;
    for (int i = 0; i < kLanes; ++i) {
        double tau = share(random), rho = share(random) * (1 - tau);
        PartialLayerPowers base = partialLayerBases(rho, tau);
        p.first.push_back(base.first);
        p.second.push_back(base.second);
        p.third.push_back(base.third);
    }
    p.exponent = partialLayerExponents(splitThickness(1.6).f);
    return p;
}

void countPowers(benchmark::State& state) {
    state.counters["powers/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 3 * kLanes,
                                                    benchmark::Counter::kIsRate);
}

void BM_PowLanes(benchmark::State& state) {
    SpectrumPowers p = spectrumPowers();
    std::vector<double> out(kLanes);
    for (auto _ : state) {
        powLanes(p.first.data(), p.exponent.first, out.data(), kLanes);
        powLanes(p.second.data(), p.exponent.second, out.data(), kLanes);
        powLanes(p.third.data(), p.exponent.third, out.data(), kLanes);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    countPowers(state);
}
BENCHMARK(BM_PowLanes);

void BM_ScalarPow(benchmark::State& state) {
    SpectrumPowers p = spectrumPowers();
    std::vector<double> out(kLanes);
    for (auto _ : state) {
        for (int i = 0; i < kLanes; ++i) out[i] = std::pow(p.first[i], p.exponent.first);
        for (int i = 0; i < kLanes; ++i) out[i] = std::pow(p.second[i], p.exponent.second);
        for (int i = 0; i < kLanes; ++i) out[i] = std::pow(p.third[i], p.exponent.third);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    countPowers(state);
}
BENCHMARK(BM_ScalarPow);

}  // namespace
}  // namespace foliara
