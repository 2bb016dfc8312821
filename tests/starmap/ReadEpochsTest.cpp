// The star map read lock on its own (src/starmap/detail/ReadEpochs.h), driven through its wait
// policy: a reader stopped exactly where a writer's flip does harm, and a clock the test moves,
// so that a wait of seconds takes none. Needs no operating system: it runs natively (sanitizers,
// ThreadSanitizer) and under Wine.

#include <algorithm>
#include <atomic>
#include <chrono>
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
// at the epoch and its count, and at each pause of a wait. Set before the threads that call them
// start.
struct Hooked : kestrova::detail::SystemWaiting {
    std::function<void()> afterFirstLook;
    std::function<void()> onPause;

    void AfterFirstLook() noexcept
    {
        if (afterFirstLook) {
            afterFirstLook();
        }
    }
    void Pause() noexcept
    {
        if (onPause) {
            onPause();
        }
        SystemWaiting::Pause();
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
    void Pause() noexcept
    {
        ++pauses;
        now += kStep;
        afterPause(pauses);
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

}  // namespace
}  // namespace kestrova::testing
