/*
 * Computes leaf spectra with each step run over all samples of one leaf side by side. The
 * constructor tabulates coefficients and interface reflectances per lane; compute then hands
 * leaves to a team of OpenMP threads, which share these tables read-only and own one LeafWork
 * each. For each leaf, computeLeaf calls the steps in a fixed order, since they read from LeafWork
 * what earlier ones left there: cell and quadratic, Rinf, last partial layer, stack of unit
 * layers, and finally the copy to the results.
 */
#include "bench/previous_batch_engine.h"

#include <omp.h>

#include <algorithm>
#include <cmath>

#include "model/batch_engine.h"
#include "model/cell_optics.h"
#include "model/interface_reflectance.h"
#include "model/leaf_thickness.h"
#include "model/vector_clones.h"

namespace foliara::bench {
namespace {

// The samples padded to a multiple of eight lanes, so that every vector loop
// runs whole vectors; the spare lanes repeat the last sample and are never
// copied out.
constexpr int kLanes = (kSampleCount + 7) / 8 * 8;

using Lanes = double[kLanes];

// The per-leaf values of every sample, side by side.
struct alignas(64) LeafWork {
    // base1 to base3 hold the bases first and then, in place, their powers; Rs and Ts hold the
    // stack as it grows.
    Lanes a, attenuation, K0, K1, K2, Rinf, rho, tau, base1, base2, base3, rhoF, tauF, Rs, Ts;
};

}  // namespace

struct alignas(64) PreviousBatchEngine::SampleTables {
    Lanes k[kAbsorbers.size()];  // the coefficients, in the order of kAbsorbers
    Lanes re, ri;              // external and internal interface reflectance
};

namespace {

// With 421 samples there are 424 lanes: lanes 421 to 423 all map to sample 420, so they hold
// ordinary values and cannot keep the stack growing longer than the real samples do.
int sampleOfLane(int lane) { return std::min(lane, kSampleCount - 1); }

// Everything up to the quadratic of Rinf and the unit layer's reflectance.
FOLIARA_VECTOR_CLONES
void cellSteps(const PreviousBatchEngine::SampleTables& s, const LeafParameters& p,
               LeafWork& w) {
    const double x = p.airSpaceDeterminant;
#pragma omp simd
    for (int i = 0; i < kLanes; ++i)
        w.a[i] = cellAbsorption(p, [&](std::size_t j) { return s.k[j][i]; });
    for (int i = 0; i < kLanes; ++i) w.attenuation[i] = cellAttenuation(w.a[i]);
#pragma omp simd
    for (int i = 0; i < kLanes; ++i) {
        double t = cellTransmission(w.a[i], w.attenuation[i]);
        double M = cellEmergence(s.ri[i], t);
        double X = airSpaceFactor(x, M);
        InfiniteReflectanceQuadratic q = infiniteReflectanceQuadratic(M, X, s.re[i]);
        w.K0[i] = q.K0;
        w.K1[i] = q.K1;
        w.K2[i] = q.K2;
        w.rho[i] = layerReflectance(M, X, s.re[i]);
        w.Rinf[i] = kInfiniteReflectanceStart;
    }
}

// The iterations run over all samples side by side, so that the divisions of
// different samples overlap instead of each waiting for the one before.
FOLIARA_VECTOR_CLONES
void infiniteReflectanceSteps(LeafWork& w) {
    for (int k = 0; k < kInfiniteReflectanceIterations; ++k) {
#pragma omp simd
        for (int i = 0; i < kLanes; ++i)
            w.Rinf[i] = infiniteReflectanceStep(w.Rinf[i], {w.K0[i], w.K1[i], w.K2[i]});
    }
}

// Needs the final Rinf, from which tau follows, and leaves Rs and Ts at the empty stack, so it
// must run between infiniteReflectanceSteps and the first stackStep.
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
    for (int i = 0; i < kLanes; ++i) {
        w.base1[i] = std::pow(w.base1[i], exponent.first);
        w.base2[i] = std::pow(w.base2[i], exponent.second);
        w.base3[i] = std::pow(w.base3[i], exponent.third);
    }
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

bool shortCircuitFixedPoint(const ReflectanceTransmittance& stack,
                            const ReflectanceTransmittance& next) {
    // NaN counts as equal to NaN; otherwise a sample without a real Rinf would look changed at
    // every step and the stack would never stop early.
    auto same = [](double a, double b) { return a == b || (a != a && b != b); };
    return same(next.transmittance, stack.transmittance) &&
           same(next.reflectance, stack.reflectance);
}

// One more unit layer on every sample; false once no sample changed.
FOLIARA_VECTOR_CLONES
bool stackStep(LeafWork& w) {
    int changed = 0;
#pragma omp simd reduction(| : changed)
    for (int i = 0; i < kLanes; ++i) {
        ReflectanceTransmittance stack{w.Rs[i], w.Ts[i]};
        ReflectanceTransmittance next = addUnitLayer(stack, w.rho[i], w.tau[i]);
        changed |= shortCircuitFixedPoint(stack, next) ? 0 : 1;
        w.Rs[i] = next.reflectance;
        w.Ts[i] = next.transmittance;
    }
    return changed != 0;
}

FOLIARA_VECTOR_CLONES
void leafSteps(const LeafWork& w, double* results) {
    double* Rinf = results;
    double* R = results + kSampleCount;
    double* T = results + 2 * kSampleCount;
#pragma omp simd
    // Stops at kSampleCount, not kLanes: the spare lanes of Rinf would land on the first values of
    // R.
    for (int i = 0; i < kSampleCount; ++i) {
        ReflectanceTransmittance leaf = placeLastLayer({w.Rs[i], w.Ts[i]}, {w.rhoF[i], w.tauF[i]});
        Rinf[i] = w.Rinf[i];
        R[i] = leaf.reflectance;
        T[i] = leaf.transmittance;
    }
}

void computeLeaf(const PreviousBatchEngine::SampleTables& s, const LeafParameters& p,
                 LeafWork& w, double* results) {
    cellSteps(s, p, w);
    infiniteReflectanceSteps(w);
    ThicknessSplit split = splitThickness(p.leafThickness);
    lastLayerSteps(split.f, w);
    // N = 4 gives at most three steps, k = 1, 2 and 3. Stopping early loses nothing: after a step
    // that changed no sample, the next would give the same again, as rho and tau stay fixed.
    if (stacksUnitLayers(split))
        for (double k = 1; k < split.N; ++k)
            if (!stackStep(w)) break;
    leafSteps(w, results);
}

}  // namespace

PreviousBatchEngine::PreviousBatchEngine(const CoefficientSpectra& spectra)
    : tables_(std::make_unique<SampleTables>()) {
    for (int lane = 0; lane < kLanes; ++lane) {
        int i = sampleOfLane(lane);
        for (std::size_t j = 0; j < kAbsorbers.size(); ++j)
            tables_->k[j][lane] = (spectra.*kAbsorbers[j].spectrum)[i];
        tables_->re[lane] = interfaceReflectance(i).external;
        tables_->ri[lane] = interfaceReflectance(i).internal;
    }
}

// Defined here because unique_ptr can only delete SampleTables where the type is complete.
PreviousBatchEngine::~PreviousBatchEngine() = default;

void PreviousBatchEngine::compute(std::span<const LeafParameters> leaves, double* results,
                                  int threads) const {
    const auto count = static_cast<std::ptrdiff_t>(leaves.size());
    // Without this return the cap below would ask for a team of zero threads, which OpenMP does
    // not allow.
    if (count == 0) return;
    int team = threads > 0 ? threads : defaultBatchThreads();
    team = static_cast<int>(std::min<std::ptrdiff_t>(team, count));
    const SampleTables& s = *tables_;
#pragma omp parallel num_threads(team)
    {
        auto work = std::make_unique<LeafWork>();
#pragma omp for schedule(dynamic, 1)
        // Leaves are handed out one at a time because thickness and early stopping make their cost
        // differ; the block for leaf k is fixed by k, so the order of completion does not matter.
        for (std::ptrdiff_t k = 0; k < count; ++k)
            computeLeaf(s, leaves[static_cast<std::size_t>(k)], *work,
                        results + static_cast<std::size_t>(k) * kBatchValuesPerLeaf);
    }
}

}  // namespace foliara::bench
