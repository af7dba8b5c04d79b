#include "model/thread_team.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace foliara {
namespace {

// The runtime keeps the threads of a team for the next loop, so a team no
// larger than one that started needs no new thread.
std::atomic<int> largestStartedTeam{1};

void checkThreadsCanStart(int team) {
    if (team <= largestStartedTeam.load()) return;
    std::vector<std::thread> trial;
    std::string failure;
    try {
        for (int k = 1; k < team; ++k) trial.emplace_back([] {});
    } catch (const std::system_error& e) {
        failure = e.code().message();
    }
    for (std::thread& thread : trial) thread.join();
    if (!failure.empty())
        throw ThreadStartError{"could not start " + std::to_string(team) + " threads (" + failure +
                               "); ask for fewer"};
    int known = largestStartedTeam.load();
    while (known < team && !largestStartedTeam.compare_exchange_weak(known, team)) {
    }
}

}  // namespace

int startableTeam(int requested, std::size_t work) {
    int team = requested > 0 ? requested : omp_get_max_threads();
    team = std::min(team, omp_get_num_procs());
    team = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(team), work));
    team = std::max(team, 1);
    checkThreadsCanStart(team);
    return team;
}

}  // namespace foliara
