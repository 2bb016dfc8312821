// The Windows sleep on a word: WaitOnAddress, which the word's change wakes at once (not a
// timer tick later, as Sleep(1) would be on a system left at its default 15.6 ms timer).

#include "starmap/detail/AddressWait.h"

#include <windows.h>

namespace kestrova::detail {

// WaitOnAddress compares the word's bytes with a_seen's: the atomic must be the bare value.
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free);

bool WaitOnAddressFor(const std::atomic<std::uint32_t>& a_word, std::uint32_t a_seen,
                      std::chrono::milliseconds a_timeout) noexcept
{
    // The system only reads the word; its parameter is not const.
    volatile void* const word = const_cast<std::atomic<std::uint32_t>*>(&a_word);
    return WaitOnAddress(word, &a_seen, sizeof a_seen, static_cast<DWORD>(a_timeout.count())) != FALSE;
}

void WakeAddressWaiters(const std::atomic<std::uint32_t>& a_word) noexcept
{
    WakeByAddressAll(const_cast<std::atomic<std::uint32_t>*>(&a_word));
}

}  // namespace kestrova::detail
