#pragma once
// The starts of a fit: a quasi-random table of leaves over the valid ranges
// of the free parameters, with their spectra, computed once per set of fit
// settings. Each spectrum takes the entries that match it best as the starts
// of its local refinements, so the result does not hang on one start. The
// match is made in the spectrum's own bands: the table's spectra in a band
// set of wide bands are computed once per band set.

#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "inversion/fit_samples.h"
#include "inversion/free_parameters.h"
#include "model/batch_engine.h"

namespace foliara {

class StartTable {
public:
    StartTable(const BatchEngine& engine, const FreeParameters& free, std::size_t entries,
               int threads);

    // Up to `count` entries in unit coordinates, best match first: the
    // smallest weighted squared misfit on a subset of the samples, skipping
    // entries whose spectrum is not finite there and entries close to one
    // already taken.
    std::vector<std::vector<double>> bestStarts(const FitSamples& samples, std::size_t count) const;

    std::size_t size() const { return points_.size() / dimensions_; }

private:
    // R then T of every band of `bands`, value-major as spectra_: computed
    // once per band set and kept for the next spectra of the same bands.
    std::shared_ptr<const std::vector<float>> bandSpectra(const std::shared_ptr<const BandSet>& bands) const;

    std::size_t dimensions_;
    std::vector<double> points_;   // entry-major, unit coordinates
    std::vector<float> spectra_;   // R then T of the 421 samples, value-major: value v of entry e at v * size() + e
    mutable std::mutex bandMutex_;
    mutable std::vector<std::pair<std::shared_ptr<const BandSet>, std::shared_ptr<const std::vector<float>>>> bandSpectra_;
};

}  // namespace foliara
