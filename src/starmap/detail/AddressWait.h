#pragma once
// A thread sleeping on a 32-bit word until another thread changes it and wakes it, or a timeout
// passes: what a writer of the star map read lock sleeps on once its spins are over. No operating
// system here: the Windows calls (AddressWaitWindows.cpp, WaitOnAddress) and the native ones
// (AddressWaitNative.cpp, for the sanitizer builds) share these declarations.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace kestrova::detail {

// Sleeps while a_word still holds a_seen, until WakeAddressWaiters(a_word) runs on another thread
// or a_timeout passes; the look at a_word and the sleep are one step, so a change and its wake
// that come between the caller's own look and this call are never missed. True when woken or the
// word differed (or spuriously), false when the timeout passed: the caller looks at the word again
// either way. Any thread; allocates nothing and cannot throw.
bool WaitOnAddressFor(const std::atomic<std::uint32_t>& a_word, std::uint32_t a_seen,
                      std::chrono::milliseconds a_timeout) noexcept;

// Wakes every thread in WaitOnAddressFor on a_word. Call it after changing the word. Any thread.
void WakeAddressWaiters(const std::atomic<std::uint32_t>& a_word) noexcept;

}  // namespace kestrova::detail
