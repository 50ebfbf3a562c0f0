// The team that keeps threads with one computation, and the share of threads that a call
// inside a batch gets.

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "runtime/parallel_for.hpp"
#include "runtime/work_team.hpp"

using bandcore::detail::parallel_for;
using bandcore::detail::threads_for_one_call;
using bandcore::detail::with_work_team;
using bandcore::detail::WorkTeam;

// Many short phases of unequal sizes: every index of every phase runs exactly once, and a
// phase has finished (all its writes visible) when run returns.
TEST(WorkTeam, EveryTaskOfEveryPhaseRunsOnce) {
    for (int threads : {1, 2, 4}) {
        with_work_team(threads, [&](WorkTeam& team) {
            EXPECT_EQ(team.size(), threads);
            std::vector<int> runs;
            for (std::size_t phase = 0; phase < 2000; ++phase) {
                const std::size_t count = phase % 7;
                runs.assign(count, 0);
                team.run(count, [&](std::size_t i) { ++runs[i]; });
                for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i], 1) << threads << " " << phase << " " << i;
            }
        });
    }
}

// A task that throws: run rethrows it once the phase is over, and the team goes on; a
// computation that throws ends the team (its threads stop) and the exception reaches the caller.
TEST(WorkTeam, ExceptionsReachTheCaller) {
    with_work_team(3, [&](WorkTeam& team) {
        std::atomic<int> done{0};
        EXPECT_THROW(team.run(10,
                              [&](std::size_t i) {
                                  if (i == 4) throw std::runtime_error("task");
                                  ++done;
                              }),
                     std::runtime_error);
        EXPECT_EQ(done.load(), 9);
        team.run(5, [&](std::size_t) { ++done; });
        EXPECT_EQ(done.load(), 14);
    });
    EXPECT_THROW(with_work_team(3, [](WorkTeam&) { throw std::runtime_error("computation"); }), std::runtime_error);
}

// A call inside a batch takes the threads the batch leaves over, one when the batch has at
// least as many entries as workers; outside a batch, what the process is given.
TEST(WorkTeam, CallsInsideABatchTakeTheirShare) {
    const auto shares = [](std::size_t count, int workers) {
        std::vector<int> share(count);
        parallel_for(count, workers, [&](std::size_t i) { share[i] = threads_for_one_call(); });
        return share;
    };
    EXPECT_EQ(shares(2, 6), std::vector<int>({3, 3}));
    EXPECT_EQ(shares(3, 8), std::vector<int>({2, 2, 2}));
    EXPECT_EQ(shares(4, 4), std::vector<int>({1, 1, 1, 1}));
    EXPECT_EQ(shares(9, 2), std::vector<int>(9, 1));
    bandcore::set_single_call_workers(3);
    EXPECT_EQ(threads_for_one_call(), 3);
    bandcore::set_single_call_workers(0);
    EXPECT_EQ(threads_for_one_call(), bandcore::available_cpus());
}
