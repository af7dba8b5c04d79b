#include "inversion/start_table.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "inversion/quasi_random.h"

namespace foliara {
namespace {

// A start's misfit is judged on every fourth sample of a spectrum of many:
// enough to tell the basins apart, a quarter of the cost for every spectrum
// fitted. Fewer than kAllSamples are all used.
constexpr std::size_t kMatchStride = 4;
constexpr std::size_t kAllSamples = 400;
// Band sets kept with their table spectra.
constexpr std::size_t kKeptBandSets = 8;
// Two starts closer than this (root mean square over the unit coordinates)
// would most likely end in the same basin.
constexpr double kDistinctDistance = 0.1;
constexpr std::size_t kValuesPerEntry = 2 * kSampleCount;

}  // namespace

StartTable::StartTable(const BatchEngine& engine, const FreeParameters& free, std::size_t entries,
                       int threads)
    : dimensions_(free.size()) {
    points_.resize(entries * dimensions_);
    std::vector<LeafParameters> leaves(entries);
    for (std::size_t e = 0; e < entries; ++e) {
        double* u = points_.data() + e * dimensions_;
        // The table spans the valid ranges (unit coordinates 0..1) even when
        // the bounds are the wider domain: that is where leaves are.
        for (std::size_t j = 0; j < dimensions_; ++j) u[j] = haltonCoordinate(e, j);
        leaves[e] = leafAt(free, u);
    }
    std::vector<double> results(entries * kBatchValuesPerLeaf);
    engine.compute(leaves, results.data(), threads);
    // Single precision is plenty to rank starts and halves the memory read
    // per spectrum; value-major, so that a spectrum's misfit to every entry
    // at once runs through contiguous entries, a vector of them at a time.
    spectra_.resize(entries * kValuesPerEntry);
    for (std::size_t e = 0; e < entries; ++e)
        for (std::size_t v = 0; v < kValuesPerEntry; ++v)
            spectra_[v * entries + e] =
                static_cast<float>(results[e * kBatchValuesPerLeaf + kSampleCount + v]);
}

std::shared_ptr<const std::vector<float>> StartTable::bandSpectra(
    const std::shared_ptr<const BandSet>& bands) const {
    std::lock_guard<std::mutex> lock(bandMutex_);
    for (const auto& [set, spectra] : bandSpectra_)
        if (set == bands || *set == *bands) return spectra;
    const std::size_t entries = size(), count = bands->size();
    auto spectra = std::make_shared<std::vector<float>>(2 * count * entries, 0.0f);
    for (std::size_t q = 0; q < 2; ++q)
        for (std::size_t b = 0; b < count; ++b) {
            const Band& band = bands->bands[b];
            float* out = spectra->data() + (q * count + b) * entries;
            for (std::size_t w = 0; w < band.weights.size(); ++w) {
                const float* in = spectra_.data() + (q * kSampleCount + static_cast<std::size_t>(band.first) + w) * entries;
                const auto weight = static_cast<float>(band.weights[w]);
                for (std::size_t e = 0; e < entries; ++e) out[e] += weight * in[e];
            }
        }
    if (bandSpectra_.size() == kKeptBandSets) bandSpectra_.erase(bandSpectra_.begin());
    bandSpectra_.emplace_back(bands, spectra);
    return spectra;
}

std::vector<std::vector<double>> StartTable::bestStarts(const FitSamples& samples,
                                                         std::size_t count) const {
    const std::size_t entries = size();
    std::vector<float> sums(entries, 0.0f);
    // Bands of one or two grid samples read the grid's spectra; wider bands
    // their own, computed once per band set.
    bool wide = false;
    for (const Band& band : samples.bands->bands) wide = wide || band.weights.size() > 2;
    std::shared_ptr<const std::vector<float>> bandTable = wide ? bandSpectra(samples.bands) : nullptr;
    std::vector<float> interpolated(bandTable ? 0 : entries);
    const std::size_t stride = samples.samples.size() >= kAllSamples ? kMatchStride : 1;
    for (std::size_t k = 0; k < samples.samples.size(); k += stride) {
        const FitSample& s = samples.samples[k];
        const Band& band = samples.bandOf(s);
        const std::size_t quantity = s.transmittance ? 1 : 0;
        const float* values;
        if (bandTable) {
            values = bandTable->data() + (quantity * samples.bands->size() + static_cast<std::size_t>(s.band)) * entries;
        } else {
            values = spectra_.data() + static_cast<std::size_t>(s.offset - kSampleCount) * entries;
            if (band.weights.size() == 2) {
                const auto w0 = static_cast<float>(band.weights[0]), w1 = static_cast<float>(band.weights[1]);
                for (std::size_t e = 0; e < entries; ++e)
                    interpolated[e] = w0 * values[e] + w1 * values[entries + e];
                values = interpolated.data();
            }
        }
        const auto measured = static_cast<float>(s.measured);
        const auto weight = static_cast<float>(s.weight);
#pragma omp simd
        for (std::size_t e = 0; e < entries; ++e) {
            float r = (values[e] - measured) * weight;
            sums[e] += r * r;
        }
    }
    std::vector<double> misfit(entries);
    for (std::size_t e = 0; e < entries; ++e)
        misfit[e] = std::isfinite(sums[e]) ? sums[e] : std::numeric_limits<double>::infinity();
    std::vector<std::size_t> order(entries);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The close neighbours of the best entry are skipped, so rank more than `count`.
    std::size_t ranked = std::min(entries, 16 * count);
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(ranked), order.end(),
                      [&](std::size_t a, std::size_t b) { return misfit[a] < misfit[b]; });
    order.resize(ranked);
    std::vector<std::vector<double>> starts;
    for (std::size_t e : order) {
        if (starts.size() == count || !std::isfinite(misfit[e])) break;
        const double* u = points_.data() + e * dimensions_;
        bool distinct = std::all_of(starts.begin(), starts.end(), [&](const std::vector<double>& s) {
            double d2 = 0;
            for (std::size_t j = 0; j < dimensions_; ++j) d2 += (s[j] - u[j]) * (s[j] - u[j]);
            return d2 / static_cast<double>(dimensions_) >= kDistinctDistance * kDistinctDistance;
        });
        if (distinct) starts.emplace_back(u, u + dimensions_);
    }
    return starts;
}

}  // namespace foliara
