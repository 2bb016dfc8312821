#pragma once
// The star map read lock undone, for measuring what the lock costs: the interface of
// src/starmap/detail/ReadEpochs.h with nothing inside, so a reader only loads the pointer and the
// closing event only stores it, as before the lock. Only bench/plugin/lock_off.sh builds with it
// (it puts this folder first on the quoted include path); never a shipped or tested build.

#include <cstdint>

namespace kestrova::detail {

class ReadEpochs {
public:
    using Epoch = std::uint32_t;

    Epoch Enter() noexcept { return 0; }
    void Leave(Epoch) noexcept {}
    void FlipAndWaitForEarlierReaders() noexcept {}

    class WriterLock {
    public:
        explicit WriterLock(ReadEpochs&) noexcept {}
        WriterLock(const WriterLock&) = delete;
        WriterLock& operator=(const WriterLock&) = delete;
    };
};

}  // namespace kestrova::detail
