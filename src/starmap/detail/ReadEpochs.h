#pragma once
// Readers of a shared pointer that a writer replaces, and a writer that returns only once no
// reader can still hold the value it replaced. No operating system here, and no log: what a long
// wait reports goes to the wait policy.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "starmap/detail/AddressWait.h"

namespace kestrova::detail {

// What a writer waits for.
enum class Awaited : std::uint8_t {
    kReads,   // the reads that joined the epoch it flipped away from
    kWriter,  // another writer, still inside its replacement
};

// How a wait passes its time and what it tells, given to BasicReadEpochs as its WaitPolicy. Every
// member may be static or not (the epochs hold one policy object); all are called on the waiting
// thread except AfterFirstLook and Wake, which run on a reading thread. This one is the released
// build's: it yields while spinning, then sleeps until woken, and reports nothing.
struct SystemWaiting {
    using Clock = std::chrono::steady_clock;

    // In Enter, between the reader's first look at the epoch and its count: a seam where tests
    // put a writer's flip. Empty here, so Enter costs what it did without it.
    static void AfterFirstLook() noexcept {}

    // One of the few turns a wait spins before it pauses. A yield gives the core only to threads
    // of the same or a higher priority, so it is the short start of a wait, never all of it.
    static void Spin() noexcept { std::this_thread::yield(); }

    // The rest of a wait for another writer: a sleep lets every ready thread run, a writer of
    // lower priority included. Two replacements meet only when a menu callback and a closing
    // event come at the same moment, which is rare: a timer tick (what a Windows sleep lasts by
    // default) is little there.
    static void Pause() noexcept { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

    // The rest of a wait for reads: sleeps while a_readers still holds a_seen, until the last
    // read's Leave calls Wake or a_timeout passes (true when woken or changed, false after the
    // timeout; the caller looks again either way). On Windows WaitOnAddress, whose wake comes
    // within microseconds, not a timer tick later as a sleep does.
    static bool WaitWhile(const std::atomic<std::uint32_t>& a_readers, std::uint32_t a_seen,
                          std::chrono::milliseconds a_timeout) noexcept
    {
        return WaitOnAddressFor(a_readers, a_seen, a_timeout);
    }

    // On the reading thread: the last read a writer waits for has left a_readers.
    static void Wake(const std::atomic<std::uint32_t>& a_readers) noexcept { WakeAddressWaiters(a_readers); }

    static Clock::time_point Now() noexcept { return Clock::now(); }

    // Once a wait has gone on for a second (kWaitReportAfter): a_pending is how many reads it
    // still waits for (1 for another writer), a_waited the time since its pauses began.
    static void Waiting(Awaited /*a_what*/, std::uint32_t /*a_pending*/, Clock::duration /*a_waited*/) noexcept {}

    // When a wait that reported Waiting ends, a_waited after its pauses began. Never without it.
    static void Through(Awaited /*a_what*/, Clock::duration /*a_waited*/) noexcept {}
};

// How often a wait spins before it pauses, and after how long it reports.
inline constexpr int kWaitSpins = 100;
inline constexpr std::chrono::seconds kWaitReportAfter{1};
// The longest a writer sleeps for reads without looking again: the bound of what a lost wake
// would cost (on Windows a timer tick, as the system rounds the timeout up to one).
inline constexpr std::chrono::milliseconds kWakeTimeout{1};

// Why two counters and an epoch, and not a lock:
// - the readers (star map events on the interface thread, console requests on script threads)
//   must never wait for each other, and a stream of them must never hold the writer (the menu's
//   closing event on the interface thread) back. A reader-preferring read/write lock lets
//   overlapping readers starve the writer; a writer-preferring one makes readers wait behind it.
// - Here a reader joins the current epoch by counting itself in that epoch's counter. The
//   writer publishes the new pointer, flips the epoch and waits only for the old epoch's counter
//   to drain: readers arriving meanwhile count in the new epoch and see the new pointer, so they
//   never delay it. The readers that the writer waits for are the ones already in flight.
// - Nothing here allocates, throws or asks the system for a lock: taking it cannot end the game.
// Every operation is sequentially consistent: a reader that finds the epoch unchanged after
// counting itself is seen by the writer that flips it next, and a reader that finds the new
// epoch loads the pointer published before the flip.
//
// How a writer whose spins are over sleeps until the last read ends: it sets kWriterWaits in the
// old epoch's counter and sleeps on that counter, and the Leave that takes the counter from
// kWriterWaits + 1 to kWriterWaits (the last read) wakes it. The flag lives in the counter's own
// word so that no store-load pair needs a fence: the writer's fetch_or and each reader's fetch_sub
// are read-modify-writes of one atomic, one after the other in its single order. Either the last
// read's fetch_sub comes first, and the writer's fetch_or returns a count of 0 and it does not
// sleep; or it comes after, and it returns the flag, so that reader wakes the writer. The writer
// sleeps only while the counter still holds the value it last saw (the system compares and
// sleeps in one step), so a wake between its look and its sleep is not lost either; a lost one
// would cost at most kWakeTimeout. A Leave that no writer waits for pays what it paid before, one
// fetch_sub, with a compare of its result and a branch that is never taken.
// Thread safety: Enter and Leave from any threads at once; writers inside a WriterLock.
template <class WaitPolicy = SystemWaiting>
class BasicReadEpochs {
public:
    using Epoch = std::uint32_t;
    using Clock = SystemWaiting::Clock;

    BasicReadEpochs() = default;
    explicit BasicReadEpochs(WaitPolicy a_policy) noexcept : m_policy(static_cast<WaitPolicy&&>(a_policy)) {}
    BasicReadEpochs(const BasicReadEpochs&) = delete;
    BasicReadEpochs& operator=(const BasicReadEpochs&) = delete;

    // Reader: counts itself in the current epoch and returns that epoch for Leave. Waits for no
    // one; retries only when a writer flipped the epoch between its two looks.
    Epoch Enter() noexcept
    {
        for (;;) {
            const Epoch epoch = m_current.load();
            m_policy.AfterFirstLook();
            m_readers[epoch].fetch_add(1);
            if (m_current.load() == epoch) {
                return epoch;
            }
            // A writer flipped meanwhile and may be waiting for this counter, even asleep on it
            // since this count came: leave as a read does, waking it, and join anew.
            Leave(epoch);
        }
    }

    // Reader: done with everything it read after Enter. Any thread may leave a reader's epoch.
    // The last read that a sleeping writer waits for wakes it, out of line.
    void Leave(Epoch a_epoch) noexcept
    {
        if (m_readers[a_epoch].fetch_sub(1) == (kWriterWaits | 1U)) [[unlikely]] {
            WakeWriter(a_epoch);
        }
    }

    // Writer, after publishing the new value: flips the epoch and returns once every reader that
    // joined before the flip has left. One writer at a time (WriterLock). A wait past a second is
    // reported to the policy as Awaited::kReads.
    void FlipAndWaitForEarlierReaders() noexcept
    {
        const Epoch old = m_current.load();
        m_current.store(old ^ 1U);
        if (m_readers[old].load() != 0) {
            AwaitReaders(m_readers[old]);
        }
    }

    // Keeps writers apart: two flips at once would let each wait on the other's epoch. Writers
    // are the menu callbacks and closing events, rare and on the interface thread; waiting, one
    // spins, then pauses, and a wait past a second is reported as Awaited::kWriter. Unlike
    // std::mutex it cannot throw.
    class WriterLock {
    public:
        explicit WriterLock(BasicReadEpochs& a_epochs) noexcept : m_flag(a_epochs.m_writing)
        {
            if (m_flag.test_and_set(std::memory_order_acquire)) {
                a_epochs.AwaitWriter(m_flag);
            }
        }
        WriterLock(const WriterLock&) = delete;
        WriterLock& operator=(const WriterLock&) = delete;
        ~WriterLock() { m_flag.clear(std::memory_order_release); }

    private:
        std::atomic_flag& m_flag;
    };

    // The policy, for tests that drive it. Guarded by nothing: the policy guards its own state.
    [[nodiscard]] WaitPolicy& Policy() noexcept { return m_policy; }

private:
    // In a counter of reads: a writer sleeps until the count below it is 0.
    static constexpr std::uint32_t kWriterWaits = 1U << 31;

    // The clock and the two reports of one wait whose spins are over.
    class LongWait {
    public:
        LongWait(WaitPolicy& a_policy, Awaited a_what) noexcept
            : m_policy(a_policy), m_what(a_what), m_start(a_policy.Now())
        {
        }

        // After each pause, with how many it still waits for; true once that is none.
        bool Over(std::uint32_t a_pending) noexcept
        {
            const Clock::duration waited = m_policy.Now() - m_start;
            if (a_pending == 0) {
                if (m_reported) {
                    m_policy.Through(m_what, waited);
                }
                return true;
            }
            if (!m_reported && waited >= kWaitReportAfter) {
                m_policy.Waiting(m_what, a_pending, waited);
                m_reported = true;
            }
            return false;
        }

    private:
        WaitPolicy& m_policy;
        Awaited m_what;
        Clock::time_point m_start;
        bool m_reported = false;
    };

    // A few spins, then sleeps on the counter until the last of its reads wakes it. The close
    // that finds no read in flight costs one look, inline; the rest is out of line, and reads the
    // clock only once the spins are over.
    [[gnu::noinline]] void AwaitReaders(std::atomic<std::uint32_t>& a_readers) noexcept
    {
        for (int spin = 0; spin < kWaitSpins; ++spin) {
            m_policy.Spin();
            if (a_readers.load() == 0) {
                return;
            }
        }
        // From here the last read's Leave wakes this writer (see the class's comment).
        std::uint32_t seen = a_readers.fetch_or(kWriterWaits) | kWriterWaits;
        if (seen != kWriterWaits) {
            LongWait wait(m_policy, Awaited::kReads);
            do {
                m_policy.WaitWhile(a_readers, seen, kWakeTimeout);
                seen = a_readers.load();
            } while (!wait.Over(seen & ~kWriterWaits));
        }
        // Before the lock is let go: the next writer flips back to this counter.
        a_readers.fetch_and(~kWriterWaits);
    }

    [[gnu::noinline, gnu::cold]] void WakeWriter(Epoch a_epoch) noexcept { m_policy.Wake(m_readers[a_epoch]); }

    // A few spins, then pauses until the other writer's lock is let go; takes it then.
    [[gnu::noinline]] void AwaitWriter(std::atomic_flag& a_flag) noexcept
    {
        for (int spin = 0; spin < kWaitSpins; ++spin) {
            m_policy.Spin();
            if (!a_flag.test_and_set(std::memory_order_acquire)) {
                return;
            }
        }
        LongWait wait(m_policy, Awaited::kWriter);
        do {
            m_policy.Pause();
        } while (!wait.Over(a_flag.test_and_set(std::memory_order_acquire) ? 1U : 0U));
    }

    [[no_unique_address]] WaitPolicy m_policy{};
    std::atomic<Epoch> m_current{0};
    // Each counts the reads of its epoch, and holds kWriterWaits while a writer sleeps on it.
    std::array<std::atomic<std::uint32_t>, 2> m_readers{};
    std::atomic_flag m_writing{};
};

// The lock of the released build, quiet however long it waits.
using ReadEpochs = BasicReadEpochs<>;

}  // namespace kestrova::detail
