#pragma once
// Many canopies on all cores, their leaves computed first by the batch
// engine (model/batch_engine.h), for the front ends' lookup tables.

#include <cstddef>
#include <functional>
#include <span>

#include "model/canopy/canopy_spectra.h"

namespace foliara {

// Canopy k of the leaf whose R and T stand at leafSpectra + k *
// kBatchValuesPerLeaf (the engine's layout) over soils[k], on `threads`
// threads (0: defaultBatchThreads()); each canopy's spectra go to
// store(k, spectra), from whichever thread computed them, so store must not
// throw and must write only what is canopy k's.
void computeCanopies(const double* leafSpectra, std::span<const CanopyParameters> canopies,
                     std::span<const SampleArray> soils, const CanopySettings& settings, int threads,
                     const std::function<void(std::size_t, const CanopySpectra&)>& store);

}  // namespace foliara
