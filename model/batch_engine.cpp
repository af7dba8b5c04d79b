#include "model/batch_engine.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "model/cell_optics.h"
#include "model/interface_reflectance.h"
#include "model/leaf_thickness.h"
#include "model/thread_team.h"
#include "model/vector_clones.h"
#include "model/vector_pow.h"

// The powers go through powLanes, as in the single-sample path; the
// exponential stays the scalar one, because the 49th iterate of Rinf is
// ill-conditioned where absorption is small and an exponential that rounds
// differently moves such samples by up to 4e-9.

namespace foliara {
namespace {

// The samples padded to a multiple of eight lanes (and so of kPowLanes), so
// that every vector loop runs whole vectors; the spare lanes repeat the last
// sample and are never copied out.
constexpr int kLanes = (kSampleCount + 7) / 8 * 8;

using Lanes = double[kLanes];

// The per-leaf values of every sample, side by side.
struct alignas(64) LeafWork {
    Lanes a, attenuation, M, K0, K1, K2, Rinf, rho, tau, base1, base2, base3, rhoF, tauF, Rs, Ts, R, T;
    double leaf[kBatchValuesPerLeaf];  // one leaf's results before they are rounded to float
};

}  // namespace

struct alignas(64) BatchEngine::SampleTables {
    Lanes k[kAbsorbers.size()];  // the coefficients, in the order of kAbsorbers
    Lanes re, ri;              // external and internal interface reflectance
};

namespace {

int sampleOfLane(int lane) { return std::min(lane, kSampleCount - 1); }

// The cells' absorption terms of a leaf. The weights are read once: read
// through member pointers inside the loop, they kept it from vectorising.
FOLIARA_VECTOR_CLONES
void absorptionSteps(const BatchEngine::SampleTables& s, const LeafParameters& p, double* a) {
    const AbsorberWeights weight = absorberWeights(p);
    const double baseline = p.baselineAbsorption;
    const double diameter = p.cellDiameter;
#pragma omp simd
    for (int i = 0; i < kLanes; ++i)
        a[i] = diameter *
               absorptionPerDiameter(weight, baseline, [&](std::size_t j) { return s.k[j][i]; });
}

// The unit layer at air space x from the cells' emergence M.
struct UnitLayerStart {
    double K0, K1, K2, rho;
};

inline UnitLayerStart unitLayerStart(double x, double M, double re) {
    double X = airSpaceFactor(x, M);
    InfiniteReflectanceQuadratic q = infiniteReflectanceQuadratic(M, X, re);
    return {q.K0, q.K1, q.K2, layerReflectance(M, X, re)};
}

// Lane i of w from there, with Rinf at the iterations' start.
inline void startUnitLayer(LeafWork& w, int i, const UnitLayerStart& start) {
    w.K0[i] = start.K0;
    w.K1[i] = start.K1;
    w.K2[i] = start.K2;
    w.rho[i] = start.rho;
    w.Rinf[i] = kInfiniteReflectanceStart;
}

// From the absorption terms in w.a up to the quadratic of Rinf and the unit
// layer's reflectance, keeping the cells' emergence M (what the air space
// acts on) in w.M.
FOLIARA_VECTOR_CLONES
void cellSteps(const BatchEngine::SampleTables& s, double x, LeafWork& w) {
    for (int i = 0; i < kLanes; ++i) w.attenuation[i] = cellAttenuation(w.a[i]);
#pragma omp simd
    for (int i = 0; i < kLanes; ++i) {
        double t = cellTransmission(w.a[i], w.attenuation[i]);
        double M = cellEmergence(s.ri[i], t);
        w.M[i] = M;
        startUnitLayer(w, i, unitLayerStart(x, M, s.re[i]));
    }
}

// The same from the emergence already in w.M, at another air space.
FOLIARA_VECTOR_CLONES
void airSpaceSteps(const BatchEngine::SampleTables& s, double x, LeafWork& w) {
#pragma omp simd
    for (int i = 0; i < kLanes; ++i) startUnitLayer(w, i, unitLayerStart(x, w.M[i], s.re[i]));
}

// Samples whose Rinf a block of lanes iterates together, the last block
// taking what is left over. Each block's trip count is fixed, so that its
// loop compiles to whole vectors; 32 lanes keep enough divisions of
// different samples in flight to hide each one's latency, and few enough
// that a block of samples that got there early stops early.
constexpr int kFixedPointBlock = 32;

// The iterations of one block, stopped once an iteration changes no lane: a
// lane at a fixed point (or NaN) stays there, so the remaining iterations
// would give the same doubles. Most samples get there in a third of the
// iterations; those of little absorption need all of them.
template <int Width>
inline void infiniteReflectanceBlock(LeafWork& w, int first) {
    double* Rinf = w.Rinf + first;
    const double* K0 = w.K0 + first;
    const double* K1 = w.K1 + first;
    const double* K2 = w.K2 + first;
    for (int k = 0; k < kInfiniteReflectanceIterations; ++k) {
        // As wide as a double, so that the flags reduce in a vector register.
        std::int64_t changed = 0;
        for (int i = 0; i < Width; ++i) {
            double next = infiniteReflectanceStep(Rinf[i], {K0[i], K1[i], K2[i]});
            changed |= sameValue(next, Rinf[i]) ? 0 : 1;
            Rinf[i] = next;
        }
        if (changed == 0) return;
    }
}

// The iterations run over many samples side by side, so that the divisions
// of different samples overlap instead of each waiting for the one before.
FOLIARA_VECTOR_CLONES
void infiniteReflectanceSteps(LeafWork& w) {
    constexpr int kWholeBlocks = kLanes / kFixedPointBlock * kFixedPointBlock;
    for (int first = 0; first < kWholeBlocks; first += kFixedPointBlock)
        infiniteReflectanceBlock<kFixedPointBlock>(w, first);
    infiniteReflectanceBlock<kLanes - kWholeBlocks>(w, kWholeBlocks);
}

FOLIARA_VECTOR_CLONES
void lastLayerSteps(double f, LeafWork& w) {
#pragma omp simd
    for (int i = 0; i < kLanes; ++i) {
        double tau = layerTransmittance(w.rho[i], w.Rinf[i]);
        PartialLayerPowers base = partialLayerBases(w.rho[i], tau);
        w.tau[i] = tau;
        w.base1[i] = base.first;
        w.base2[i] = base.second;
        w.base3[i] = base.third;
    }
    const PartialLayerPowers exponent = partialLayerExponents(f);
    powLanes(w.base1, exponent.first, w.base1, kLanes);
    powLanes(w.base2, exponent.second, w.base2, kLanes);
    powLanes(w.base3, exponent.third, w.base3, kLanes);
    const double h = partialLayerCorrection(f);
#pragma omp simd
    for (int i = 0; i < kLanes; ++i) {
        ReflectanceTransmittance last =
            partialLayer(w.rho[i], w.tau[i], h, {w.base1[i], w.base2[i], w.base3[i]});
        w.rhoF[i] = last.reflectance;
        w.tauF[i] = last.transmittance;
        w.Rs[i] = kEmptyStack.reflectance;
        w.Ts[i] = kEmptyStack.transmittance;
    }
}

// One more unit layer on every sample; false once no sample changed, after
// which no further layer changes any (each sample stops at its own fixed
// point in the single-sample path, and going on there gives the same doubles).
FOLIARA_VECTOR_CLONES
bool stackStep(LeafWork& w) {
    // As wide as a double, so that the flags of a vector of samples reduce
    // in a vector register of their own. Left to the compiler's own
    // vectoriser: the simd pragma would keep the two records per sample in
    // memory, one lane apart, which it cannot vectorise.
    std::int64_t changed = 0;
    for (int i = 0; i < kLanes; ++i) {
        ReflectanceTransmittance stack{w.Rs[i], w.Ts[i]};
        ReflectanceTransmittance next = addUnitLayer(stack, w.rho[i], w.tau[i]);
        changed |= isStackFixedPoint(stack, next) ? 0 : 1;
        w.Rs[i] = next.reflectance;
        w.Ts[i] = next.transmittance;
    }
    return changed != 0;
}

// Over all lanes, whole vectors (over the samples alone, with a remainder
// to leave to scalar code, the compiler declined to vectorise the loop at
// all), and left to its own vectoriser, as stackStep is: under the simd
// pragma the records per sample stayed in memory.
FOLIARA_VECTOR_CLONES
void leafSteps(LeafWork& w, double* results) {
    for (int i = 0; i < kLanes; ++i) {
        ReflectanceTransmittance leaf = placeLastLayer({w.Rs[i], w.Ts[i]}, {w.rhoF[i], w.tauF[i]});
        w.R[i] = leaf.reflectance;
        w.T[i] = leaf.transmittance;
    }
    std::copy(w.Rinf, w.Rinf + kSampleCount, results);
    std::copy(w.R, w.R + kSampleCount, results + kSampleCount);
    std::copy(w.T, w.T + kSampleCount, results + 2 * kSampleCount);
}

FOLIARA_VECTOR_CLONES
void roundToFloat(const double* values, float* results) {
#pragma omp simd
    for (std::size_t k = 0; k < kBatchValuesPerLeaf; ++k)
        results[k] = static_cast<float>(values[k]);
}

// A leaf of thickness L from its unit layer, w.rho and w.Rinf.
void thicknessSteps(double L, LeafWork& w, double* results) {
    ThicknessSplit split = splitThickness(L);
    lastLayerSteps(split.f, w);
    if (stacksUnitLayers(split))
        for (double k = 1; k < split.N; ++k)
            if (!stackStep(w)) break;
    leafSteps(w, results);
}

// A leaf from its cells' absorption terms, already in w.a.
void computeCells(const BatchEngine::SampleTables& s, double x, double L, LeafWork& w,
                  double* results) {
    cellSteps(s, x, w);
    infiniteReflectanceSteps(w);
    thicknessSteps(L, w, results);
}

void computeLeaf(const BatchEngine::SampleTables& s, const LeafParameters& p, LeafWork& w,
                 double* results) {
    absorptionSteps(s, p, w.a);
    computeCells(s, p.airSpaceDeterminant, p.leafThickness, w, results);
}

// Each thread's work space for the one-leaf entries, allocated once.
LeafWork& threadWork() {
    thread_local std::unique_ptr<LeafWork> work = std::make_unique<LeafWork>();
    return *work;
}

void computeLeaf(const BatchEngine::SampleTables& s, const LeafParameters& p, LeafWork& w,
                 float* results) {
    computeLeaf(s, p, w, w.leaf);
    roundToFloat(w.leaf, results);
}

// The leaves not yet taken, which the threads of a parallel region take one
// at a time (leaves differ much in cost: thick ones stack more layers); the
// first thread also asks the caller now and then whether to stop.
struct WorkBoard {
    std::span<const LeafParameters> leaves;
    const StopRequest* stopRequested;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stopped{false};

    // The next leaf's index, or leaves.size() once there is none or the caller stopped.
    std::size_t take(std::chrono::steady_clock::time_point& checked) {
        if (stopped.load(std::memory_order_relaxed)) return leaves.size();
        if (omp_get_thread_num() == 0 && stopRequested != nullptr) {
            auto now = std::chrono::steady_clock::now();
            if (now - checked >= kStopCheckInterval) {
                checked = now;
                if ((*stopRequested)()) {
                    stopped.store(true, std::memory_order_relaxed);
                    return leaves.size();
                }
            }
        }
        return std::min(next.fetch_add(1, std::memory_order_relaxed), leaves.size());
    }
};

// This thread's share of the leaves, among the threads of the parallel region.
template <class Value>
void computeShare(const BatchEngine::SampleTables& s, WorkBoard& board, Value* results) {
    auto work = std::make_unique<LeafWork>();
    auto checked = std::chrono::steady_clock::now();
    for (std::size_t k = board.take(checked); k < board.leaves.size(); k = board.take(checked))
        computeLeaf(s, board.leaves[k], *work, results + k * kBatchValuesPerLeaf);
}

template <class Value>
void computeOnOneThread(const BatchEngine::SampleTables& s,
                        std::span<const LeafParameters> leaves, Value* results) {
    auto work = std::make_unique<LeafWork>();
    for (std::size_t k = 0; k < leaves.size(); ++k)
        computeLeaf(s, leaves[k], *work, results + k * kBatchValuesPerLeaf);
}

// One parallel region for all the leaves, whatever the caller checks in
// between: threads waiting at the barriers of many regions would spin on
// cores that other work could use.
template <class Value>
bool computeLeaves(const BatchEngine::SampleTables& s, std::span<const LeafParameters> leaves,
                   Value* results, int threads, const StopRequest* stopRequested = nullptr) {
    if (leaves.empty()) return true;
    const int team = startableTeam(threads, leaves.size());
    WorkBoard board{leaves, stopRequested};
#pragma omp parallel num_threads(team)
    computeShare(s, board, results);
    return !board.stopped.load();
}

}  // namespace

int defaultBatchThreads() { return omp_get_max_threads(); }

BatchEngine::BatchEngine(const CoefficientSpectra& spectra)
    : tables_(std::make_unique<SampleTables>()) {
    for (int lane = 0; lane < kLanes; ++lane) {
        int i = sampleOfLane(lane);
        for (std::size_t j = 0; j < kAbsorbers.size(); ++j)
            tables_->k[j][lane] = (spectra.*kAbsorbers[j].spectrum)[i];
        tables_->re[lane] = interfaceReflectance(i).external;
        tables_->ri[lane] = interfaceReflectance(i).internal;
    }
}

BatchEngine::~BatchEngine() = default;

void BatchEngine::compute(std::span<const LeafParameters> leaves, double* results,
                          int threads) const {
    computeLeaves(*tables_, leaves, results, threads);
}

void BatchEngine::compute(std::span<const LeafParameters> leaves, float* results,
                          int threads) const {
    computeLeaves(*tables_, leaves, results, threads);
}

bool BatchEngine::compute(std::span<const LeafParameters> leaves, double* results, int threads,
                          const StopRequest& stopRequested) const {
    return computeLeaves(*tables_, leaves, results, threads, &stopRequested);
}

bool BatchEngine::compute(std::span<const LeafParameters> leaves, float* results, int threads,
                          const StopRequest& stopRequested) const {
    return computeLeaves(*tables_, leaves, results, threads, &stopRequested);
}

void BatchEngine::cellAbsorptions(const LeafParameters& leaf, double* a) const {
    LeafWork& w = threadWork();
    absorptionSteps(*tables_, leaf, w.a);
    std::copy(w.a, w.a + kSampleCount, a);
}

void BatchEngine::cellAbsorptionSlopes(const LeafParameters& leaf, double LeafParameters::*member,
                                       double* slope) const {
    for (int i = 0; i < kSampleCount; ++i)
        slope[i] = cellAbsorptionSlope(leaf, member, [&](std::size_t j) { return tables_->k[j][i]; });
}

void BatchEngine::computeFromAbsorption(const double* a, double x, double L, double* results,
                                        CellLayers* layers) const {
    LeafWork& w = threadWork();
    std::copy(a, a + kSampleCount, w.a);
    // The spare lanes repeat the last sample, as everywhere.
    std::fill(w.a + kSampleCount, w.a + kLanes, a[kSampleCount - 1]);
    cellSteps(*tables_, x, w);
    infiniteReflectanceSteps(w);
    if (layers != nullptr) {
        layers->airSpace = x;
        layers->emergence.assign(w.M, w.M + kLanes);
        layers->reflectance.assign(w.rho, w.rho + kLanes);
        layers->infiniteReflectance.assign(w.Rinf, w.Rinf + kLanes);
    }
    thicknessSteps(L, w, results);
}

void BatchEngine::computeFromLayers(const CellLayers& layers, double x, double L,
                                    double* results) const {
    LeafWork& w = threadWork();
    if (x == layers.airSpace) {
        std::copy(layers.reflectance.begin(), layers.reflectance.end(), w.rho);
        std::copy(layers.infiniteReflectance.begin(), layers.infiniteReflectance.end(), w.Rinf);
        thicknessSteps(L, w, results);
        return;
    }
    std::copy(layers.emergence.begin(), layers.emergence.end(), w.M);
    airSpaceSteps(*tables_, x, w);
    infiniteReflectanceSteps(w);
    thicknessSteps(L, w, results);
}

void BatchEngine::computeOnThisThread(std::span<const LeafParameters> leaves,
                                      double* results) const {
    computeOnOneThread(*tables_, leaves, results);
}

void BatchEngine::computeOnThisThread(std::span<const LeafParameters> leaves,
                                      float* results) const {
    computeOnOneThread(*tables_, leaves, results);
}

}  // namespace foliara
