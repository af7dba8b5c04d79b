#pragma once
// Many leaves at once: each leaf its own LeafParameters, all of them one
// CoefficientSpectra. Gives what computeLeafOptics gives for every leaf and
// sample: the very same doubles, NaN and infinity exactly where it gives them.
//
// Results are leaf-major: leaf k, quantity q (0 Rinf, 1 R, 2 T) and sample i
// are at results[(k * kBatchQuantities + q) * kSampleCount + i], which is
// the C order of an array of shape (leaves, 3, 421).

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "model/absorption_coefficients.h"
#include "model/leaf_parameters.h"
#include "model/wavelength_grid.h"

namespace foliara {

inline constexpr int kBatchQuantities = 3;
inline constexpr std::size_t kBatchValuesPerLeaf =
    static_cast<std::size_t>(kBatchQuantities) * kSampleCount;

// Asked by a computation that may be stopped; true stops it.
using StopRequest = std::function<bool()>;
inline constexpr std::chrono::milliseconds kStopCheckInterval{20};

// The number of threads the engine uses when asked for 0: all cores, or
// what OMP_NUM_THREADS says.
int defaultBatchThreads();

class BatchEngine {
public:
    // Tabulates everything that depends on the sample alone, once.
    explicit BatchEngine(const CoefficientSpectra& spectra);
    ~BatchEngine();
    BatchEngine(const BatchEngine&) = delete;
    BatchEngine& operator=(const BatchEngine&) = delete;

    // Fills leaves.size() * kBatchValuesPerLeaf doubles at results, on
    // `threads` threads (0: defaultBatchThreads()), at most one a leaf and
    // one a processor. Throws ThreadStartError when they cannot start. Safe
    // to call from several threads at once.
    void compute(std::span<const LeafParameters> leaves, double* results, int threads = 0) const;
    // The same results, each rounded to the nearest float: half the memory,
    // for tables whose readers need no more than seven digits.
    void compute(std::span<const LeafParameters> leaves, float* results, int threads = 0) const;
    // The same, for a caller that must look at something now and then (a
    // signal, a cancel request): the calling thread, one of the team, calls
    // stopRequested between two of its leaves about every
    // kStopCheckInterval. Once it returns true every thread stops after its
    // leaf and this returns false, the leaves not begun left unwritten.
    bool compute(std::span<const LeafParameters> leaves, double* results, int threads,
                 const StopRequest& stopRequested) const;
    bool compute(std::span<const LeafParameters> leaves, float* results, int threads,
                 const StopRequest& stopRequested) const;

    // The same on the calling thread alone, whatever parallel region it runs
    // in: for callers that share leaves among threads of their own.
    void computeOnThisThread(std::span<const LeafParameters> leaves, double* results) const;
    void computeOnThisThread(std::span<const LeafParameters> leaves, float* results) const;

    // One leaf's results on the calling thread from its cells' absorption
    // terms a[0..kSampleCount), its air-space determinant x and thickness L:
    // what compute() gives for a leaf whose absorption at each sample is a[i].
    // A derivative with respect to any parameter that enters through the
    // absorption alone needs only one such leaf with a perturbed a.
    // With `layers`, it keeps there what other leaves of the same cells share.
    struct CellLayers;
    void computeFromAbsorption(const double* a, double x, double L, double* results,
                               CellLayers* layers = nullptr) const;
    // A leaf of the cells `layers` were kept for, at air space x and
    // thickness L: the doubles computeFromAbsorption gives, without the
    // steps the two leaves share (the cells' exponentials, and at the same
    // air space the 49 iterations of Rinf too). For a derivative with
    // respect to the air space or the thickness.
    void computeFromLayers(const CellLayers& layers, double x, double L, double* results) const;
    // The absorption terms compute() forms for a leaf, at every sample.
    void cellAbsorptions(const LeafParameters& leaf, double* a) const;
    // cellAbsorptionSlope of the parameter `member` at every sample.
    void cellAbsorptionSlopes(const LeafParameters& leaf, double LeafParameters::*member,
                              double* slope) const;

    // What leaves of the same cells share: the cells' emergence at every
    // lane (all the air space acts on), and at airSpace the unit layer's
    // reflectance and Rinf (all the thickness acts on).
    struct CellLayers {
        double airSpace = 0;
        std::vector<double> emergence, reflectance, infiniteReflectance;
    };

    struct SampleTables;

private:
    std::unique_ptr<SampleTables> tables_;
};

}  // namespace foliara
