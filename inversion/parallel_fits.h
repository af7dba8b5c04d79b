#pragma once
// Fits of many spectra side by side: `fitOne(k)` for every k below `count`
// on a team of `threads` threads (0: all cores), one spectrum a thread at a
// time. progress(done) is called on the calling thread now and then; once
// stopRequested (asked on the calling thread every 20 ms at most) says yes,
// no further fit starts and false is returned.

#include <omp.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>

#include "model/thread_team.h"

namespace foliara {

template <class FitOne>
bool fitInParallel(std::size_t count, FitOne fitOne, int threads, const std::function<void(std::size_t)>& progress,
                   const std::function<bool()>& stopRequested) {
    const int team = startableTeam(threads, count);
    std::atomic<std::size_t> done{0};
    std::atomic<bool> stopped{false};
    auto lastAsked = std::chrono::steady_clock::now();
    if (progress) progress(0);
    const auto n = static_cast<std::ptrdiff_t>(count);
#pragma omp parallel for num_threads(team) schedule(dynamic, 1)
    for (std::ptrdiff_t k = 0; k < n; ++k) {
        if (stopped.load(std::memory_order_relaxed)) continue;
        fitOne(static_cast<std::size_t>(k));
        std::size_t finished = ++done;
        if (omp_get_thread_num() != 0) continue;
        if (progress) progress(finished);
        if (stopRequested && std::chrono::steady_clock::now() - lastAsked > std::chrono::milliseconds(20)) {
            lastAsked = std::chrono::steady_clock::now();
            if (stopRequested()) stopped.store(true, std::memory_order_relaxed);
        }
    }
    if (progress) progress(done);
    return !stopped.load();
}

}  // namespace foliara
