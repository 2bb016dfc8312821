// The native sleep on a word, for the sanitizer builds: one condition variable for every word,
// which the sanitizers understand. Its predicate looks at the word under the mutex that the waker
// takes after changing it, so a wake cannot fall between the look and the sleep.

#include "starmap/detail/AddressWait.h"

#include <condition_variable>
#include <mutex>

namespace kestrova::detail {
namespace {

std::mutex wordsMutex;
std::condition_variable wordsChanged;  // notified, under wordsMutex, after any word changed

}  // namespace

bool WaitOnAddressFor(const std::atomic<std::uint32_t>& a_word, std::uint32_t a_seen,
                      std::chrono::milliseconds a_timeout) noexcept
{
    std::unique_lock lock(wordsMutex);
    return wordsChanged.wait_for(lock, a_timeout, [&a_word, a_seen] { return a_word.load() != a_seen; });
}

void WakeAddressWaiters(const std::atomic<std::uint32_t>& /*a_word*/) noexcept
{
    const std::lock_guard lock(wordsMutex);
    wordsChanged.notify_all();
}

}  // namespace kestrova::detail
