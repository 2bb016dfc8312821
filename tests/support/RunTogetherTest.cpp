// The kit's threads started together: the race tests of first uses lean on it, and a helper that
// ran the bodies one after another would let every one of them pass without a race.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "RunTogether.h"

namespace kestrova::testing {
namespace {

// Each body stays until all have begun (for 30 s at the most, counted once for all): they can only
// all get there if they run at the same time, each on a thread of its own.
TEST(RunTogether, EveryIndexRunsOnceOnAThreadOfItsOwnAllAtTheSameTime)
{
    constexpr int kThreads = 6;
    std::mutex lock;
    std::condition_variable begun;
    int begunCount = 0;
    int metAll = 0;
    std::vector<int> runs(kThreads, 0);
    std::set<std::thread::id> threads;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    RunTogether(kThreads, [&](int a_index) {
        std::unique_lock guard(lock);
        ++runs[static_cast<std::size_t>(a_index)];
        threads.insert(std::this_thread::get_id());
        ++begunCount;
        begun.notify_all();
        if (begun.wait_until(guard, deadline, [&] { return begunCount >= kThreads; })) {
            ++metAll;
        }
    });
    EXPECT_EQ(runs, std::vector<int>(kThreads, 1));
    EXPECT_EQ(threads.size(), std::size_t{kThreads});
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0U);
    EXPECT_EQ(metAll, kThreads) << "bodies that saw all others begin within 30 s";
}

}  // namespace
}  // namespace kestrova::testing
