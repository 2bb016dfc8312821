/*
 * Holds new threads at a spinning gate until all have arrived, then opens it. Each thread counts
 * itself in through running and waits on go, while the caller watches the count, sets go and
 * joins.
 */
#include "RunTogether.h"

#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace kestrova::testing {

void RunTogether(int a_threads, const std::function<void(int)>& a_body, std::chrono::seconds a_startLimit)
{
    std::atomic<int> running{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(a_threads));
    try {
        for (int t = 0; t < a_threads; ++t) {
            threads.emplace_back([&, t] {
                ++running;
                while (!go.load()) {
                    std::this_thread::yield();
                }
                a_body(t);
            });
        }
    } catch (const std::system_error& error) {
        // The threads made so far still run their bodies, and are joined, before the failure.
        ADD_FAILURE() << "thread " << threads.size() << " of " << a_threads << " could not start: " << error.what();
        // Lowers the target to the threads that exist: with 6 asked for and 4 made, waiting for 6
        // would spin until the deadline and report a second failure.
        a_threads = static_cast<int>(threads.size());
    }
    const auto deadline = std::chrono::steady_clock::now() + a_startLimit;
    while (running.load() != a_threads && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    if (running.load() != a_threads) {
        ADD_FAILURE() << "only " << running.load() << " of " << a_threads << " threads were running after "
                      << a_startLimit.count() << " s; released them anyway";
    }
    // Must come before the joins on every path, since a thread still at the gate would never end.
    go = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
}

}  // namespace kestrova::testing
