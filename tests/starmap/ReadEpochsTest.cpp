// The star map read lock on its own (src/starmap/detail/ReadEpochs.h), driven through its wait
// policy: a reader stopped exactly where a writer's flip does harm, and a clock the test moves,
// so that a wait of seconds takes none. Needs no operating system: it runs natively (sanitizers,
// ThreadSanitizer) and under Wine.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Signal.h"
#include "TestSupport.h"
#include "starmap/detail/StarMapMenuWaiting.h"

namespace kestrova::testing {
namespace {

using kestrova::detail::Awaited;
using kestrova::detail::BasicReadEpochs;
using kestrova::testing::Warn;

// The released build's waiting, with what a test runs in Enter between the reader's first look
// at the epoch and its count, and at each sleep of a wait for reads. Set before the threads that
// call them start.
struct Hooked : kestrova::detail::SystemWaiting {
    std::function<void()> afterFirstLook;
    std::function<void()> onPause;

    void AfterFirstLook() noexcept
    {
        if (afterFirstLook) {
            afterFirstLook();
        }
    }
    bool WaitWhile(const std::atomic<std::uint32_t>& a_readers, std::uint32_t a_seen,
                   std::chrono::milliseconds a_timeout) noexcept
    {
        if (onPause) {
            onPause();
        }
        return SystemWaiting::WaitWhile(a_readers, a_seen, a_timeout);
    }
};

template <class Policy>
void Replace(BasicReadEpochs<Policy>& a_epochs, std::atomic<int*>& a_shared, int* a_value)
{
    const typename BasicReadEpochs<Policy>::WriterLock writer(a_epochs);
    a_shared.store(a_value);
    a_epochs.FlipAndWaitForEarlierReaders();
}

// A reader takes its first look at the epoch; before it counts itself there, a writer replaces
// the pointer, flips and returns at once (no reader was counted). The reader then counts itself
// in the epoch the writer flipped away from and must notice, or it is counted where the next
// writer does not look: that writer, replacing the pointer the reader now holds, would return
// while the reader still uses it.
TEST(ReadEpochsTest, AReaderWhoseEpochFlippedBeforeItCountedIsWaitedForByTheNextWriter)
{
    BasicReadEpochs<Hooked> epochs;
    int values[3] = {};
    std::atomic<int*> shared{&values[0]};

    Signal looked;
    Signal firstWriterReturned;
    std::atomic<bool> firstLook{true};
    epochs.Policy().afterFirstLook = [&] {
        if (firstLook.exchange(false)) {
            looked.Raise();
            firstWriterReturned.Wait();
        }
    };
    Signal holding;
    Signal mayLeave;
    std::atomic<int*> held{nullptr};
    std::thread reader([&] {
        const auto epoch = epochs.Enter();
        held.store(shared.load());
        holding.Raise();
        // Longer than the test waits for the second writer, so that only the test lets it go.
        mayLeave.WaitFor(2 * kPatience);
        epochs.Leave(epoch);
    });

    const bool readerLooked = looked.Wait();
    Replace(epochs, shared, &values[1]);
    firstWriterReturned.Raise();
    const bool readerHolds = holding.Wait();

    // The second writer either pauses, waiting for the reader, or returns: whichever comes first
    // decides, and the reader holds on until then.
    Signal secondWriterDecided;
    std::atomic<bool> secondWriterReturned{false};
    epochs.Policy().onPause = [&] { secondWriterDecided.Raise(); };
    std::thread secondWriter([&] {
        Replace(epochs, shared, &values[2]);
        secondWriterReturned.store(true);
        secondWriterDecided.Raise();
    });
    const bool decided = secondWriterDecided.Wait();
    const bool returnedWhileHeld = secondWriterReturned.load();
    mayLeave.Raise();
    reader.join();
    secondWriter.join();

    EXPECT_TRUE(readerLooked && readerHolds) << "the reader never got to its first look or to the value";
    EXPECT_TRUE(decided) << "the second writer neither paused nor returned";
    EXPECT_EQ(held.load(), &values[1]) << "the reader loads what the first writer published";
    EXPECT_FALSE(returnedWhileHeld) << "the second writer returned while the reader still held the value it replaced";
}

// The released build's reports (the lines ReplaceStarMapMenu logs) on a clock the test moves:
// each pause of a wait moves it a quarter of a second, and after each pause the test lets go of
// what it holds at that pause. A wait that spins a million times without pausing is ended, and
// told as such.
struct SteppedClock : kestrova::detail::StarMapMenuWaiting {
    static constexpr auto kStep = std::chrono::milliseconds(250);
    static constexpr long kSpinBound = 1'000'000;

    Clock::duration now{};
    int pauses = 0;
    long spins = 0;
    bool spunWithoutPausing = false;
    std::function<void(int)> afterPause;  // the pause's number, from 1; 0 ends everything

    [[nodiscard]] Clock::time_point Now() const noexcept { return Clock::time_point{} + now; }
    void Spin() noexcept
    {
        if (++spins == kSpinBound) {
            spunWithoutPausing = true;
            afterPause(0);
        }
    }
    // Waits for reads and for another writer pause alike here.
    void Pause() noexcept
    {
        ++pauses;
        now += kStep;
        afterPause(pauses);
    }
    bool WaitWhile(const std::atomic<std::uint32_t>& /*a_readers*/, std::uint32_t /*a_seen*/,
                   std::chrono::milliseconds /*a_timeout*/) noexcept
    {
        Pause();
        return false;
    }
};

// A writer that waits past a second, for reads or for another writer, says so once, naming how
// many reads it still waits for at that moment, and once more when the wait ends; a shorter
// wait says nothing. Each wait ends at its first look after the last holder let go.
TEST(ReadEpochsTest, AWaitPastASecondIsToldOnceAndItsEndOnce)
{
    using Epochs = BasicReadEpochs<SteppedClock>;
    struct Case {
        const char* label;
        Awaited holder;                   // what the writer waits for: reads or another writer
        std::vector<int> letGoAfterPause;  // one entry per holder
        std::vector<LogLine> lines;
    };
    const Case cases[] = {
        {"one read, ending within the second", Awaited::kReads, {3}, {}},
        {"one read, ending at the second", Awaited::kReads, {4}, {}},
        {"one read for three seconds",
         Awaited::kReads,
         {12},
         {Warn("ReplaceStarMapMenu: warning: waited 1 s for 1 read of GalaxyStarMapMenu still in flight."),
          Info("ReplaceStarMapMenu: the reads of GalaxyStarMapMenu ended after 3.0 s.")}},
        {"three reads for a second and a half",
         Awaited::kReads,
         {6, 6, 6},
         {Warn("ReplaceStarMapMenu: warning: waited 1 s for 3 reads of GalaxyStarMapMenu still in flight."),
          Info("ReplaceStarMapMenu: the reads of GalaxyStarMapMenu ended after 1.5 s.")}},
        {"three reads, one ending before the second and one after the report",
         Awaited::kReads,
         {2, 10, 5},
         {Warn("ReplaceStarMapMenu: warning: waited 1 s for 2 reads of GalaxyStarMapMenu still in flight."),
          Info("ReplaceStarMapMenu: the reads of GalaxyStarMapMenu ended after 2.5 s.")}},
        {"another writer, ending within the second", Awaited::kWriter, {2}, {}},
        {"another writer for a second and a half",
         Awaited::kWriter,
         {6},
         {Warn("ReplaceStarMapMenu: warning: waited 1 s for another replacement of GalaxyStarMapMenu still in progress."),
          Info("ReplaceStarMapMenu: the other replacement of GalaxyStarMapMenu ended after 1.5 s.")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Epochs epochs;
        std::vector<std::optional<Epochs::Epoch>> reads;
        std::optional<Epochs::WriterLock> otherWriter;
        if (c.holder == Awaited::kReads) {
            for (std::size_t i = 0; i < c.letGoAfterPause.size(); ++i) {
                reads.emplace_back(epochs.Enter());
            }
        } else {
            otherWriter.emplace(epochs);
        }
        epochs.Policy().afterPause = [&](int a_pause) {
            for (std::size_t i = 0; i < c.letGoAfterPause.size(); ++i) {
                if (a_pause != 0 && c.letGoAfterPause[i] != a_pause) {
                    continue;
                }
                if (c.holder == Awaited::kWriter) {
                    otherWriter.reset();
                } else if (reads[i]) {
                    epochs.Leave(*reads[i]);
                    reads[i].reset();
                }
            }
        };

        LogCapture log;
        {
            const Epochs::WriterLock writer(epochs);
            epochs.FlipAndWaitForEarlierReaders();
        }

        EXPECT_EQ(log.Lines(), c.lines);
        EXPECT_FALSE(epochs.Policy().spunWithoutPausing);
        EXPECT_EQ(epochs.Policy().pauses, *std::max_element(c.letGoAfterPause.begin(), c.letGoAfterPause.end()));
    }
}

// The released build's sleep of a wait for reads, with a timeout far past the test's patience:
// a close that returns within that patience was woken by a read's Leave, not by its timeout.
// Counts the sleeps begun, those that ran out, and the wakes that Leave calls.
struct LongSleep : kestrova::detail::SystemWaiting {
    static constexpr auto kTimeout = std::chrono::duration_cast<std::chrono::milliseconds>(2 * kPatience);

    std::atomic<int> sleeps{0};
    std::atomic<int> timedOut{0};
    std::atomic<int> wakes{0};

    bool WaitWhile(const std::atomic<std::uint32_t>& a_readers, std::uint32_t a_seen,
                   std::chrono::milliseconds /*a_timeout*/) noexcept
    {
        sleeps.fetch_add(1);
        const bool woken = SystemWaiting::WaitWhile(a_readers, a_seen, kTimeout);
        if (!woken) {
            timedOut.fetch_add(1);
        }
        return woken;
    }
    void Wake(const std::atomic<std::uint32_t>& a_readers) noexcept
    {
        wakes.fetch_add(1);
        SystemWaiting::Wake(a_readers);
    }
};

// Until a_done gives true, at most kPatience; false when it never did.
template <class Done>
bool SpinUntil(Done a_done)
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!a_done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

// A close whose reads outlast its spins sleeps until the last of them leaves, and that Leave
// wakes it: the sleep ends before its timeout, and only the last read pays for a wake.
TEST(ReadEpochsTest, AClosePastItsSpinsIsWokenByTheLastReadsLeave)
{
    for (const int readsInFlight : {1, 3}) {
        SCOPED_TRACE(readsInFlight);
        BasicReadEpochs<LongSleep> epochs;
        int values[2] = {};
        std::atomic<int*> shared{&values[0]};
        std::vector<BasicReadEpochs<LongSleep>::Epoch> reads;
        for (int i = 0; i < readsInFlight; ++i) {
            reads.push_back(epochs.Enter());
        }

        Signal returned;
        std::thread writer([&] {
            Replace(epochs, shared, &values[1]);
            returned.Raise();
        });
        const bool slept = SpinUntil([&] { return epochs.Policy().sleeps.load() != 0; });
        // Time for the writer to be asleep, not just about to be: a wake is then all that ends it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const bool returnedWhileHeld = returned.Raised();
        for (const auto epoch : reads) {
            epochs.Leave(epoch);
        }
        const bool returnedAfterLeave = returned.Wait();
        writer.join();

        EXPECT_TRUE(slept) << "the close never slept";
        EXPECT_FALSE(returnedWhileHeld) << "the close returned while the reads were held";
        EXPECT_TRUE(returnedAfterLeave) << "the close did not return once the reads left";
        EXPECT_EQ(epochs.Policy().timedOut.load(), 0) << "the close's sleep ran out instead of being woken";
        EXPECT_EQ(epochs.Policy().wakes.load(), 1) << "only the last read wakes the close";
    }
}

// The read ends at any moment around the close going to sleep: after its flag is set and before
// its sleep, or while it sleeps. No wake is lost: no round's sleep runs out.
TEST(ReadEpochsTest, AReadEndingAsTheCloseGoesToSleepWakesIt)
{
    constexpr int kRounds = 500;
    int roundsTimedOut = 0;
    int roundsHung = 0;
    for (int round = 0; round < kRounds && roundsTimedOut == 0 && roundsHung == 0; ++round) {
        BasicReadEpochs<LongSleep> epochs;
        std::atomic<int*> shared{nullptr};
        const auto read = epochs.Enter();
        std::atomic<bool> returned{false};
        std::thread writer([&] {
            Replace(epochs, shared, nullptr);
            returned.store(true);
        });
        if (!SpinUntil([&] { return epochs.Policy().sleeps.load() != 0; })) {
            ++roundsHung;
        }
        // From at once to some microseconds later, varying with the round.
        for (volatile int delay = 0; delay < (round % 50) * 20; delay = delay + 1) {
        }
        epochs.Leave(read);
        if (!SpinUntil([&] { return returned.load(); })) {
            ++roundsHung;
        }
        writer.join();
        roundsTimedOut += epochs.Policy().timedOut.load();
    }
    EXPECT_EQ(roundsHung, 0) << "a close never slept or never returned";
    EXPECT_EQ(roundsTimedOut, 0) << "a close missed the wake of a read that ended as it went to sleep";
}

}  // namespace
}  // namespace kestrova::testing
