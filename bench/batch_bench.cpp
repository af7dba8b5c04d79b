// Spectra per second of a table of leaves: through the single-sample path,
// through the batch engine on one thread and on all cores, and the floor that
// the unavoidable arithmetic sets. Leaves are random inside the valid ranges;
// results go to one reused block of kChunk leaves, as the command line does.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "bench/lower_bound_kernel.h"
#include "data/coefficient_spectra.h"
#include "model/batch_engine.h"
#include "model/leaf_optics.h"

namespace foliara {
namespace {

// The leaf benchmarks draw their seeded leaves before the timed loop, compute them inside it and
// call countSpectra after it, when the iteration count is final. BM_SingleSamplePath writes its
// results by hand; the batch benchmarks hand a leaf count and a thread count to the shared
// runBatch. The lower bound feeds its own random input to the kernel. The registrations at the end
// set leaf and thread counts, and rate everything but the lower bound by wall-clock time.
constexpr std::size_t kChunk = 4096;
constexpr int kThreadSweepLeaves = 30000;

// One generator with a fixed seed fills the leaves in order, so each path gets the same table, and
// a shorter table is the start of a longer one.
std::vector<LeafParameters> randomLeaves(std::size_t count) {
    std::mt19937_64 random(7);
    std::vector<LeafParameters> leaves(count);
    for (LeafParameters& p : leaves)
        for (const ParameterInfo& info : kParameterTable)
            p.*info.member =
                std::uniform_real_distribution<double>(info.minimum, info.maximum)(random);
    return leaves;
}

void countSpectra(benchmark::State& state, std::size_t leaves) {
    state.counters["spectra/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * leaves), benchmark::Counter::kIsRate);
}

void BM_SingleSamplePath(benchmark::State& state) {
    auto count = static_cast<std::size_t>(state.range(0));
    std::vector<LeafParameters> leaves = randomLeaves(count);
    std::vector<double> results(std::min(count, kChunk) * kBatchValuesPerLeaf);
    for (auto _ : state) {
        for (std::size_t k = 0; k < count; ++k) {
            // Wraps round the block: leaf 4096 overwrites leaf 0, so a million leaves need no more
            // memory than 4096.
            double* leaf = results.data() + (k % kChunk) * kBatchValuesPerLeaf;
            for (int i = 0; i < kSampleCount; ++i) {
                LeafOptics o = computeLeafOptics(leaves[k], builtinSpectra(), i);
                // Three runs of kSampleCount values per leaf, in the batch engine's order.
                leaf[i] = o.infiniteReflectance;
                leaf[kSampleCount + i] = o.reflectance;
                leaf[2 * kSampleCount + i] = o.transmittance;
            }
        }
        benchmark::DoNotOptimize(results.data());
        benchmark::ClobberMemory();
    }
    countSpectra(state, count);
}

// Leaves, result block and engine are made before the loop, so their cost stays out of the rate. A
// thread count of 0 means all cores.
void runBatch(benchmark::State& state, std::size_t count, int threads) {
    std::vector<LeafParameters> leaves = randomLeaves(count);
    std::vector<double> results(std::min(count, kChunk) * kBatchValuesPerLeaf);
    BatchEngine engine(builtinSpectra());
    for (auto _ : state) {
        for (std::size_t first = 0; first < count; first += kChunk) {
            // The last chunk may be short: 10000 leaves go as 4096, 4096 and 1808. Without the
            // minimum, subspan would reach past the end.
            std::size_t n = std::min(kChunk, count - first);
            engine.compute(std::span(leaves).subspan(first, n), results.data(), threads);
        }
        benchmark::DoNotOptimize(results.data());
        benchmark::ClobberMemory();
    }
    countSpectra(state, count);
    state.counters["threads"] = threads > 0 ? threads : defaultBatchThreads();
}

void BM_BatchOneThread(benchmark::State& state) {
    runBatch(state, static_cast<std::size_t>(state.range(0)), 1);
}

void BM_BatchAllCores(benchmark::State& state) {
    runBatch(state, static_cast<std::size_t>(state.range(0)), 0);
}

// The speed-up is spectra/s here over spectra/s at threads:1.
void BM_BatchThreads(benchmark::State& state) {
    runBatch(state, kThreadSweepLeaves, static_cast<int>(state.range(0)));
}

// Starts at 1 because that run is the base of the speed-up.
void threadCounts(benchmark::internal::Benchmark* b) {
    for (int t = 1; t <= defaultBatchThreads(); ++t) b->Arg(t);
}

// Per spectrum, one core: compare with BM_BatchOneThread's spectra/s.
void BM_LowerBound(benchmark::State& state) {
    constexpr int kLanes = 424;
    std::vector<double> a(kLanes), out(kLanes);
    std::mt19937_64 random(3);
    for (double& v : a) v = std::uniform_real_distribution<double>(0.01, 5)(random);
    for (auto _ : state) {
        bench::lowerBoundKernel(a.data(), out.data(), kLanes);
        // Together these two calls make the compiler keep the kernel's writes on each pass, though
        // nothing reads them.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    countSpectra(state, 1);
}

// A million leaves take minutes through the single-sample path: one pass is enough.
void leafCounts(benchmark::internal::Benchmark* b) {
    b->ArgName("leaves")->Arg(1)->Arg(100)->Arg(10000);
}

BENCHMARK(BM_LowerBound);
BENCHMARK(BM_SingleSamplePath)->Apply(leafCounts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SingleSamplePath)->ArgName("leaves")->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_BatchOneThread)->Apply(leafCounts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BatchOneThread)->ArgName("leaves")->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_BatchAllCores)->Apply(leafCounts)->Unit(benchmark::kMillisecond)->UseRealTime();
// Real time matters here: the default clock is the calling thread's CPU time, which leaves out
// work done on other threads.
BENCHMARK(BM_BatchAllCores)->ArgName("leaves")->Arg(1000000)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_BatchThreads)->ArgName("threads")->Apply(threadCounts)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace foliara
