// What the plug-in's code may rely on for one-time initialisation and per-thread state in every
// build: a function-local static is initialised once among racing threads, and a thread_local
// variable is each thread's own. (std::call_once does not link in the clang build: see
// docs/choices.md.)
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace kestrova {
namespace {

std::atomic<int> initialisations{0};

int InitialiseOnce()
{
    initialisations.fetch_add(1);
    // Long enough for the other threads to arrive while the first one initialises.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return 42;
}

int KeptValue()
{
    static const int value = InitialiseOnce();
    return value;
}

thread_local int threadOwnCounter = 0;

TEST(OneTimeInitialisationTest, AStaticIsInitialisedOnceAmongThreadsAndThreadLocalsAreEachThreadsOwn)
{
    std::mutex mutex;
    std::vector<int> values;
    std::set<const int*> counters;
    std::vector<std::thread> threads;
    // Every thread stays until all have looked: a thread that ended could hand its thread-local
    // storage, at the same address, to one started after it.
    std::atomic<int> looked{0};
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            const int value = KeptValue();
            ++threadOwnCounter;
            {
                const std::lock_guard lock(mutex);
                values.push_back(value);
                EXPECT_EQ(threadOwnCounter, 1);
                counters.insert(&threadOwnCounter);
            }
            looked.fetch_add(1);
            while (looked.load() < 8) {
                std::this_thread::yield();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(initialisations.load(), 1);
    EXPECT_EQ(values, std::vector<int>(8, 42));
    EXPECT_EQ(counters.size(), 8U);
    EXPECT_EQ(threadOwnCounter, 0);
}

}  // namespace
}  // namespace kestrova
