#include "model/waiting_team.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace foliara {
namespace {

// Loops one after another on one team, as a solver asks for its
// evaluations: a helper that missed a loop, or ran one twice, shows as a
// count other than one.
TEST(WaitingTeam, RunsEveryIndexOfEveryLoopOnce) {
    struct Loop {
        std::size_t count, chunk;
    };
    const Loop loops[] = {{100, 4}, {0, 4}, {3, 1}, {7, 50}, {1000, 1}, {5, 0}};
    for (int threads : {1, 2, 5}) {
        runBesideWaitingTeam(threads, [&](WaitingTeam& team) {
            for (int repeat = 0; repeat < 50; ++repeat)
                for (const Loop& loop : loops) {
                    std::vector<std::atomic<int>> runs(loop.count);
                    team.forEach(loop.count, loop.chunk, [&](std::size_t i) { runs[i].fetch_add(1); });
                    for (std::size_t i = 0; i < loop.count; ++i)
                        ASSERT_EQ(runs[i].load(), 1) << threads << " threads, loop of " << loop.count << " by "
                                                      << loop.chunk << ", index " << i;
                }
        });
    }
}

// A body that throws, on whichever thread, ends its loop with that error,
// and the team goes on with the next; an error of the serial part comes out
// of the team's call once the team has stopped.
TEST(WaitingTeam, PassesErrorsOnAndGoesOn) {
    for (int threads : {1, 4}) {
        std::atomic<int> after{0};
        EXPECT_THROW(runBesideWaitingTeam(threads,
                                          [&](WaitingTeam& team) {
                                              EXPECT_THROW(team.forEach(64, 1,
                                                                        [](std::size_t i) {
                                                                            if (i == 37) throw std::runtime_error("37");
                                                                        }),
                                                           std::runtime_error)
                                                  << threads << " threads";
                                              team.forEach(64, 1, [&](std::size_t) { after.fetch_add(1); });
                                              throw std::logic_error("serial");
                                          }),
                     std::logic_error)
            << threads << " threads";
        EXPECT_EQ(after.load(), 64) << threads << " threads";
    }
}

}  // namespace
}  // namespace foliara
