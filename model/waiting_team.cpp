#include "model/waiting_team.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <utility>

namespace foliara {
namespace {

// The loop of the moment, its next chunk, and the threads of the team still
// in it. A thread sleeps on `generation` (a futex where C++20's atomic wait
// has one) until the serial thread starts a loop or stops the team.
class SleepingTeam final : public WaitingTeam {
public:
    // The helpers the runtime gave; before any loop.
    void setHelpers(int helpers) { helpers_ = helpers; }

    void forEach(std::size_t count, std::size_t chunk, const std::function<void(std::size_t)>& body) override {
        body_ = &body;
        count_ = count;
        chunk_ = chunk > 0 ? chunk : 1;
        next_.store(0, std::memory_order_relaxed);
        busy_.store(helpers_, std::memory_order_relaxed);
        generation_.fetch_add(1, std::memory_order_release);
        generation_.notify_all();
        work();
        for (int b = busy_.load(std::memory_order_acquire); b != 0; b = busy_.load(std::memory_order_acquire))
            busy_.wait(b, std::memory_order_acquire);
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    }

    // A helper thread's life: each loop once, until the team stops. A loop
    // cannot start before every helper left the last one, so none misses one.
    void help() {
        unsigned seen = 0;
        for (;;) {
            generation_.wait(seen, std::memory_order_acquire);
            seen = generation_.load(std::memory_order_acquire);
            if (stopped_.load(std::memory_order_acquire)) return;
            work();
            if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) busy_.notify_one();
        }
    }

    void stop() {
        stopped_.store(true, std::memory_order_release);
        generation_.fetch_add(1, std::memory_order_release);
        generation_.notify_all();
    }

private:
    void work() {
        for (;;) {
            const std::size_t start = next_.fetch_add(chunk_, std::memory_order_relaxed);
            if (start >= count_) return;
            const std::size_t end = std::min(count_, start + chunk_);
            try {
                for (std::size_t i = start; i < end; ++i) (*body_)(i);
            } catch (...) {
                std::lock_guard lock(failureMutex_);
                if (!failure_) failure_ = std::current_exception();
            }
        }
    }

    int helpers_ = 0;
    const std::function<void(std::size_t)>* body_ = nullptr;
    std::size_t count_ = 0, chunk_ = 1;
    std::atomic<std::size_t> next_{0};
    std::atomic<int> busy_{0};
    std::atomic<unsigned> generation_{0};
    std::atomic<bool> stopped_{false};
    std::mutex failureMutex_;
    std::exception_ptr failure_;
};

// With no helper every loop runs where it is asked for.
class CallingThread final : public WaitingTeam {
public:
    void forEach(std::size_t count, std::size_t, const std::function<void(std::size_t)>& body) override {
        for (std::size_t i = 0; i < count; ++i) body(i);
    }
};

}  // namespace

void runBesideWaitingTeam(int threads, const std::function<void(WaitingTeam&)>& serial) {
    if (threads <= 1) {
        CallingThread alone;
        serial(alone);
        return;
    }
    SleepingTeam team;
    std::exception_ptr failure;
#pragma omp parallel num_threads(threads)
    {
        // The runtime may give fewer threads than asked for.
#pragma omp single
        team.setHelpers(omp_get_num_threads() - 1);
        if (omp_get_thread_num() == 0) {
            try {
                serial(team);
            } catch (...) {
                failure = std::current_exception();
            }
            team.stop();
        } else {
            team.help();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace foliara
