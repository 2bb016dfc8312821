#pragma once
// Readers of a shared pointer that a writer replaces, and a writer that returns only once no
// reader can still hold the value it replaced. No operating system here.

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

namespace kestrova::detail {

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
class ReadEpochs {
public:
    using Epoch = std::uint32_t;

    // Reader: counts itself in the current epoch and returns that epoch for Leave. Waits for no
    // one; retries only when a writer flipped the epoch between its two looks.
    Epoch Enter() noexcept
    {
        for (;;) {
            const Epoch epoch = current_.load();
            readers_[epoch].fetch_add(1);
            if (current_.load() == epoch) {
                return epoch;
            }
            // A writer flipped meanwhile and may be waiting for this counter: leave, join anew.
            readers_[epoch].fetch_sub(1);
        }
    }

    // Reader: done with everything it read after Enter.
    void Leave(Epoch a_epoch) noexcept { readers_[a_epoch].fetch_sub(1); }

    // Writer, after publishing the new value: flips the epoch and returns once every reader that
    // joined before the flip has left. One writer at a time (WriterLock).
    void FlipAndWaitForEarlierReaders() noexcept
    {
        const Epoch old = current_.load();
        current_.store(old ^ 1U);
        while (readers_[old].load() != 0) {
            // A reader holds for one variable read: microseconds, or one log line.
            std::this_thread::yield();
        }
    }

    // Keeps writers apart: two flips at once would let each wait on the other's epoch. Writers
    // are the menu callbacks and closing events, rare and on the interface thread, so a yielding
    // spin suffices and, unlike std::mutex, cannot throw.
    class WriterLock {
    public:
        explicit WriterLock(ReadEpochs& a_epochs) noexcept : flag_(a_epochs.writing_)
        {
            while (flag_.test_and_set(std::memory_order_acquire)) {
                std::this_thread::yield();
            }
        }
        WriterLock(const WriterLock&) = delete;
        WriterLock& operator=(const WriterLock&) = delete;
        ~WriterLock() { flag_.clear(std::memory_order_release); }

    private:
        std::atomic_flag& flag_;
    };

private:
    std::atomic<Epoch> current_{0};
    std::array<std::atomic<std::uint32_t>, 2> readers_{};
    std::atomic_flag writing_{};
};

}  // namespace kestrova::detail
