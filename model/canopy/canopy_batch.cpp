/*
 * Shares the canopies out over a team of threads: each row joins its own leaf, soil and
 * parameters, and the finished spectra go to store on the thread that computed them.
 */
#include "model/canopy/canopy_batch.h"

#include <algorithm>

#include "model/batch_engine.h"

namespace foliara {

void computeCanopies(const double* leafSpectra, std::span<const CanopyParameters> canopies,
                     std::span<const SampleArray> soils, const CanopySettings& settings, int threads,
                     const std::function<void(std::size_t, const CanopySpectra&)>& store) {
    const int team = threads > 0 ? threads : defaultBatchThreads();
    const auto count = static_cast<long long>(canopies.size());
#pragma omp parallel for schedule(dynamic, 8) num_threads(team)
    for (long long k = 0; k < count; ++k) {
        const auto row = static_cast<std::size_t>(k);
        const double* leaf = leafSpectra + row * kBatchValuesPerLeaf;
        SampleArray R, T;
        // A leaf's 1263 values start with Rinf, which the canopy does not use, so R begins at 421
        // and T at 842.
        std::copy(leaf + kSampleCount, leaf + 2 * kSampleCount, R.begin());
        std::copy(leaf + 2 * kSampleCount, leaf + 3 * kSampleCount, T.begin());
        store(row, computeCanopySpectra(R, T, soils[row], canopies[row], settings));
    }
}

}  // namespace foliara
