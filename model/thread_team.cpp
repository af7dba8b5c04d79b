#include "model/thread_team.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace foliara {
namespace {

// The runtime keeps the threads of each thread's last team for its next
// loop, and lets go of those a smaller team does not need: a team no larger
// than the last one started from this thread needs no new thread.
thread_local int lastTeam = 1;

// Starts `count` threads that all wait until the last has started, as the
// threads of a team exist together; the number that started.
int threadsThatStartTogether(int count, std::string& failure) {
    std::atomic<bool> release{false};
    std::vector<std::thread> trial;
    trial.reserve(static_cast<std::size_t>(count));
    try {
        for (int k = 0; k < count; ++k) trial.emplace_back([&release] { release.wait(false); });
    } catch (const std::system_error& e) {
        failure = e.code().message();
    }
    release.store(true);
    release.notify_all();
    for (std::thread& thread : trial) thread.join();
    return static_cast<int>(trial.size());
}

}  // namespace

int startableTeam(int requested, std::size_t work, int besides) {
    int team = requested > 0 ? requested : omp_get_max_threads();
    team = std::min(team, omp_get_num_procs());
    team = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(team), work));
    team = std::max(team, 1);
    const int needed = std::max(0, team - lastTeam) + (team > 1 ? besides : 0);
    if (needed > 0) {
        std::string failure;
        int started = threadsThatStartTogether(needed, failure);
        if (started < needed) {
            if (requested > 0)
                throw ThreadStartError{"could not start " + std::to_string(team) + " threads (" +
                                       failure + "); ask for fewer"};
            team = std::max(1, std::min(team, lastTeam + started - besides));
        }
    }
    lastTeam = team;
    return team;
}

}  // namespace foliara
