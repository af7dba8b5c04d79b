#pragma once
// Long work off the interface thread: the caller waits for it while the
// interface thread goes on painting, running timers and handling input.

#include <functional>

namespace platform {

// Runs work on a thread of its own and returns once it has ended; meanwhile
// the interface thread handles its events and calls tick every
// tickMilliseconds. What work throws is thrown again here. work must not
// touch windows; tick may.
void runOffInterfaceThread(const std::function<void()>& work, const std::function<void()>& tick,
                           int tickMilliseconds);

}  // namespace platform
