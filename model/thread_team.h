#pragma once
// The team of threads a parallel loop runs on. The loops' runtime (OpenMP)
// ends the whole process when it cannot start a thread, as under a limit on
// processes, so a team larger than any started before is first tried out
// with threads that can fail politely.

#include <cstddef>
#include <string>

namespace foliara {

// The team could not be started; the message says how many and why.
struct ThreadStartError {
    std::string message;
};

// Threads for a loop over `work` items when `requested` were asked for (0:
// all processors, or what OMP_NUM_THREADS says): never more than the items,
// nor than the processors, which more threads would only share. Throws
// ThreadStartError when that many threads cannot be started now.
int startableTeam(int requested, std::size_t work);

}  // namespace foliara
