#pragma once
// The team of threads a parallel loop runs on. The loops' runtime (OpenMP)
// ends the whole process when it cannot start a thread, as under a limit on
// processes, so the threads a team needs beyond those its runtime keeps are
// first started as trial threads that can fail politely, all held alive
// together as the team's will be.

#include <cstddef>
#include <string>

#include "model/error.h"

namespace foliara {

// The team could not be started; the message says how many and why.
struct ThreadStartError : Error {
    explicit ThreadStartError(const std::string& message) : Error(ErrorKind::Resource, message) {}
};

// Threads for a loop over `work` items when `requested` were asked for (0:
// all processors, or what OMP_NUM_THREADS says): never more than the items,
// nor than the processors, which more threads would only share. `besides`:
// threads the caller starts after this call to run beside the team (a
// reader and a writer, say). When fewer can start now, a team of 0 gets the
// threads that can (at least 1, which needs none); a team asked for by
// number throws ThreadStartError. The loop must then run on the calling
// thread, whose runtime keeps its team for the next loop.
int startableTeam(int requested, std::size_t work, int besides = 0);

}  // namespace foliara
