#pragma once
// A serial computation that now and then hands a loop to a team of threads,
// as a solver on one thread does with its evaluations. Between two loops the
// team's threads sleep: the loops' runtime (OpenMP) would keep them spinning
// through every serial stretch, and a solver's short evaluations between
// long serial steps then cost far more processor time than they do work.

#include <cstddef>
#include <functional>

namespace foliara {

class WaitingTeam {
public:
    // Runs body(i) for i in [0, count), chunk by chunk, on the team and the
    // calling thread; returns when every i is done, rethrowing the first
    // exception a body threw. Only from the serial computation.
    virtual void forEach(std::size_t count, std::size_t chunk, const std::function<void(std::size_t)>& body) = 0;

protected:
    ~WaitingTeam() = default;
};

// Runs serial(team) on the calling thread beside `threads` - 1 others (at
// least 1 thread: then every loop runs on the calling thread); what serial
// throws comes out of this call once the team has stopped. `threads` comes
// from startableTeam.
void runBesideWaitingTeam(int threads, const std::function<void(WaitingTeam&)>& serial);

}  // namespace foliara
