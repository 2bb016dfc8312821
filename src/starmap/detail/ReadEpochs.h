#pragma once
// Readers of a shared pointer that a writer replaces, and a writer that returns only once no
// reader can still hold the value it replaced. No operating system here, and no log: what a long
// wait reports goes to the wait policy.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace kestrova::detail {

// What a writer waits for.
enum class Awaited : std::uint8_t {
    kReads,   // the reads that joined the epoch it flipped away from
    kWriter,  // another writer, still inside its replacement
};

// How a wait passes its time and what it tells, given to BasicReadEpochs as its WaitPolicy. Every
// member may be static or not (the epochs hold one policy object); all are called on the waiting
// thread except AfterFirstLook, which runs on the reading thread. This one is the released
// build's: it yields while spinning, then sleeps, and reports nothing.
struct SystemWaiting {
    using Clock = std::chrono::steady_clock;

    // In Enter, between the reader's first look at the epoch and its count: a seam where tests
    // put a writer's flip. Empty here, so Enter costs what it did without it.
    static void AfterFirstLook() noexcept {}

    // One of the few turns a wait spins before it pauses. A yield gives the core only to threads
    // of the same or a higher priority, so it is the short start of a wait, never all of it.
    static void Spin() noexcept { std::this_thread::yield(); }

    // The rest of a long wait: a sleep lets every ready thread run, a script thread of lower
    // priority that holds a read included. A millisecond is nothing to a menu's close. Not an
    // atomic wait that Leave wakes: the wake-up would cost nearly every read, as nearly every
    // read empties its counter.
    static void Pause() noexcept { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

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
            // A writer flipped meanwhile and may be waiting for this counter: leave, join anew.
            m_readers[epoch].fetch_sub(1);
        }
    }

    // Reader: done with everything it read after Enter. Any thread may leave a reader's epoch.
    void Leave(Epoch a_epoch) noexcept { m_readers[a_epoch].fetch_sub(1); }

    // Writer, after publishing the new value: flips the epoch and returns once every reader that
    // joined before the flip has left. One writer at a time (WriterLock). A wait past a second is
    // reported to the policy as Awaited::kReads.
    void FlipAndWaitForEarlierReaders() noexcept
    {
        const Epoch old = m_current.load();
        m_current.store(old ^ 1U);
        Await(Awaited::kReads, [this, old] { return m_readers[old].load(); });
    }

    // Keeps writers apart: two flips at once would let each wait on the other's epoch. Writers
    // are the menu callbacks and closing events, rare and on the interface thread; waiting, one
    // spins, then pauses, as a writer waiting for reads does, and a wait past a second is
    // reported as Awaited::kWriter. Unlike std::mutex it cannot throw.
    class WriterLock {
    public:
        explicit WriterLock(BasicReadEpochs& a_epochs) noexcept : m_flag(a_epochs.m_writing)
        {
            // Captures the flag, not this lock, so that the lock itself stays in registers.
            a_epochs.Await(Awaited::kWriter,
                           [&flag = m_flag] { return flag.test_and_set(std::memory_order_acquire) ? 1U : 0U; });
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
    // Returns once a_pending() (how many this wait still waits for; it may take what it waits
    // for, as the writers' flag does) gives 0: a few spins, then pauses. A wait that ends at once
    // costs one look, inline; the rest is out of line, and reads the clock only once the spins
    // are over.
    template <class Pending>
    void Await(Awaited a_what, Pending a_pending) noexcept
    {
        if (a_pending() != 0) {
            AwaitLonger(a_what, a_pending);
        }
    }

    template <class Pending>
    [[gnu::noinline]] void AwaitLonger(Awaited a_what, Pending a_pending) noexcept
    {
        for (int spin = 0; spin < kWaitSpins; ++spin) {
            m_policy.Spin();
            if (a_pending() == 0) {
                return;
            }
        }
        const Clock::time_point start = m_policy.Now();
        bool reported = false;
        for (;;) {
            m_policy.Pause();
            const std::uint32_t pending = a_pending();
            const Clock::duration waited = m_policy.Now() - start;
            if (pending == 0) {
                if (reported) {
                    m_policy.Through(a_what, waited);
                }
                return;
            }
            if (!reported && waited >= kWaitReportAfter) {
                m_policy.Waiting(a_what, pending, waited);
                reported = true;
            }
        }
    }

    [[no_unique_address]] WaitPolicy m_policy{};
    std::atomic<Epoch> m_current{0};
    std::array<std::atomic<std::uint32_t>, 2> m_readers{};
    std::atomic_flag m_writing{};
};

// The lock of the released build, quiet however long it waits.
using ReadEpochs = BasicReadEpochs<>;

}  // namespace kestrova::detail
