// What the star map read lock costs on its own (src/starmap/detail/ReadEpochs.h): one reader's
// Enter and Leave, against the bare pointer load that was all a read took before the lock; the
// same while two other threads read all the time (requests on script threads); how long a
// writer (the menu's closing event) takes to replace the pointer, alone and while readers hold
// it for a moment each: reads short enough for the writer's spins, and reads that outlast them,
// so that it sleeps until they end; and how long after one read's end the close returns, woken by
// that read's Leave, against a writer that sleeps a millisecond at a time instead. A benchmark,
// not a test: it prints its measurements and judges nothing.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "starmap/detail/ReadEpochs.h"

namespace {

using Clock = std::chrono::steady_clock;
using kestrova::detail::ReadEpochs;

constexpr int kBatches = 15;
constexpr long kReadsPerBatch = 2'000'000;

ReadEpochs epochs;
std::atomic<int*> shared{nullptr};
int menuA = 1;
int menuB = 2;
std::atomic<long> sink{0};  // keeps the loads from being optimised away

template <class Work>
double MedianNsPerRun(long a_runs, Work&& a_work)
{
    std::vector<double> times;
    for (int b = 0; b < kBatches; ++b) {
        const auto start = Clock::now();
        a_work(a_runs);
        times.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                        static_cast<double>(a_runs));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void BareLoads(long a_runs)
{
    long seen = 0;
    for (long i = 0; i < a_runs; ++i) {
        seen += shared.load() != nullptr ? 1 : 0;
    }
    sink.fetch_add(seen);
}

void LockedLoads(long a_runs)
{
    long seen = 0;
    for (long i = 0; i < a_runs; ++i) {
        const ReadEpochs::Epoch epoch = epochs.Enter();
        seen += shared.load() != nullptr ? 1 : 0;
        epochs.Leave(epoch);
    }
    sink.fetch_add(seen);
}

void Replace(int* a_menu)
{
    const ReadEpochs::WriterLock writer(epochs);
    shared.store(a_menu);
    epochs.FlipAndWaitForEarlierReaders();
}

// Readers on other threads, each holding the pointer for about a_holdNs per read.
class BusyReaders {
public:
    BusyReaders(int a_count, long a_holdNs)
    {
        for (int i = 0; i < a_count; ++i) {
            m_threads.emplace_back([this, a_holdNs] {
                while (!m_stop.load(std::memory_order_relaxed)) {
                    const ReadEpochs::Epoch epoch = epochs.Enter();
                    const auto until = Clock::now() + std::chrono::nanoseconds(a_holdNs);
                    while (a_holdNs > 0 && Clock::now() < until) {
                    }
                    sink.fetch_add(shared.load() != nullptr ? 1 : 0, std::memory_order_relaxed);
                    epochs.Leave(epoch);
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    BusyReaders(const BusyReaders&) = delete;
    BusyReaders& operator=(const BusyReaders&) = delete;
    ~BusyReaders()
    {
        m_stop.store(true);
        for (std::thread& thread : m_threads) {
            thread.join();
        }
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

void Writes(long a_runs)
{
    for (long i = 0; i < a_runs; ++i) {
        Replace((i & 1) != 0 ? &menuA : &menuB);
    }
}

// The writer's sleep as it was before the last read's Leave woke it: a millisecond at a time,
// which on Windows lasts a timer tick unless the process asked for a finer timer.
struct SleepingWaiting : kestrova::detail::SystemWaiting {
    static bool WaitWhile(const std::atomic<std::uint32_t>& /*a_readers*/, std::uint32_t /*a_seen*/,
                          std::chrono::milliseconds a_timeout) noexcept
    {
        std::this_thread::sleep_for(a_timeout);
        return false;
    }
    static void Wake(const std::atomic<std::uint32_t>& /*a_readers*/) noexcept {}
};

struct WakeDelays {
    double medianUs;
    double maxUs;
};

// One read of a_holdUs on another thread, the close waiting for it, a_runs times: how long after
// the read's end (just before its Leave) the close returned.
template <class Policy>
WakeDelays CloseAfterReadEnds(long a_holdUs, int a_runs)
{
    kestrova::detail::BasicReadEpochs<Policy> lock;
    std::atomic<int*> menu{&menuA};
    std::vector<double> delays;
    for (int run = 0; run < a_runs; ++run) {
        std::atomic<bool> entered{false};
        Clock::time_point left{};
        std::thread reader([&] {
            const auto epoch = lock.Enter();
            const auto until = Clock::now() + std::chrono::microseconds(a_holdUs);
            entered.store(true);
            while (Clock::now() < until) {
            }
            left = Clock::now();
            lock.Leave(epoch);
        });
        while (!entered.load()) {
        }
        {
            const typename kestrova::detail::BasicReadEpochs<Policy>::WriterLock writer(lock);
            menu.store((run & 1) != 0 ? &menuA : &menuB);
            lock.FlipAndWaitForEarlierReaders();
        }
        const Clock::time_point returned = Clock::now();
        reader.join();
        delays.push_back(std::chrono::duration<double, std::micro>(returned - left).count());
    }
    std::sort(delays.begin(), delays.end());
    return {delays[delays.size() / 2], delays.back()};
}

}  // namespace

int main()
{
    shared.store(&menuA);
    std::printf("star map read lock, median of %d batches (%u hardware threads)\n", kBatches,
                std::thread::hardware_concurrency());
    const double bare = MedianNsPerRun(kReadsPerBatch, BareLoads);
    const double locked = MedianNsPerRun(kReadsPerBatch, LockedLoads);
    std::printf("  one read, bare pointer load (before the lock)        %8.2f ns\n", bare);
    std::printf("  one read with Enter and Leave                        %8.2f ns  (lock: +%.2f ns)\n",
                locked, locked - bare);
    {
        const BusyReaders readers(2, 0);
        const double contended = MedianNsPerRun(kReadsPerBatch / 4, LockedLoads);
        std::printf("  the same while 2 threads read without pause          %8.2f ns\n", contended);
    }
    const double write = MedianNsPerRun(kReadsPerBatch / 10, Writes);
    std::printf("  one replacement (the close), no reader               %8.2f ns\n", write);
    {
        // Requests on two script threads, each read taking a few microseconds, as a real read of
        // the menu's movie does: the close waits for the reads in flight, never for later ones.
        const BusyReaders readers(2, 5'000);
        const double waited = MedianNsPerRun(2'000, Writes);
        std::printf("  one replacement while 2 threads hold 5 us reads      %8.2f ns\n", waited);
    }
    // Longer reads: the writer's spins end after some tens of microseconds, and then it sleeps
    // until the last read in flight wakes it.
    for (const long holdUs : {50L, 500L}) {
        const BusyReaders readers(2, holdUs * 1'000);
        const double waited = MedianNsPerRun(20, Writes);
        std::printf("  one replacement while 2 threads hold %3ld us reads    %8.2f ns\n", holdUs, waited);
    }
    // One read on another thread, held past the writer's spins: the close is woken by its Leave
    // (released), or looks again after each millisecond's sleep (sleeping, as before).
    constexpr int kWakeRuns = 21;
    std::printf("  the close's return after one read's end, median and slowest of %d:\n", kWakeRuns);
    for (const long holdUs : {50L, 500L, 5'000L}) {
        const WakeDelays woken = CloseAfterReadEnds<kestrova::detail::SystemWaiting>(holdUs, kWakeRuns);
        const WakeDelays slept = CloseAfterReadEnds<SleepingWaiting>(holdUs, kWakeRuns);
        std::printf("    read of %5ld us: woken by its Leave %8.1f us (%8.1f), sleeping 1 ms %8.1f us (%8.1f)\n",
                    holdUs, woken.medianUs, woken.maxUs, slept.medianUs, slept.maxUs);
    }
    std::printf("  (checksum %ld)\n", sink.load() & 1);
    return 0;
}
