#pragma once
// The star map read lock undone, for measuring what the lock costs: the interface of
// src/starmap/detail/ReadEpochs.h with nothing inside, so a reader only loads the pointer and the
// closing event only stores it, as before the lock. Only bench/plugin/lock_off.sh builds with it
// (it puts this folder first on the quoted include path); never a shipped or tested build.

#include <chrono>
#include <cstdint>

namespace kestrova::detail {

enum class Awaited : std::uint8_t { kReads, kWriter };

struct SystemWaiting {
    using Clock = std::chrono::steady_clock;
};

template <class WaitPolicy = SystemWaiting>
class BasicReadEpochs {
public:
    using Epoch = std::uint32_t;

    Epoch Enter() noexcept { return 0; }
    void Leave(Epoch) noexcept {}
    void FlipAndWaitForEarlierReaders() noexcept {}

    class WriterLock {
    public:
        explicit WriterLock(BasicReadEpochs&) noexcept {}
        WriterLock(const WriterLock&) = delete;
        WriterLock& operator=(const WriterLock&) = delete;
    };
};

using ReadEpochs = BasicReadEpochs<>;

}  // namespace kestrova::detail
