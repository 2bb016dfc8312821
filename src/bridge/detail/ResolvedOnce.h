#pragma once
// A game address found on first use and kept. No operating system here.

#include <atomic>
#include <utility>

#include "diag/Mutex.h"

namespace kestrova::detail {

// Holds what the first Get's a_find gives; every later Get returns it without calling a_find. The
// first Gets may come on several threads at once: one finds, the others wait for it, and once it
// is kept no Get takes the lock. When a_find throws nothing is kept, and the next Get finds anew.
// (A lock rather than std::call_once, which does not link in the clang build.)
template <class Value>
class ResolvedOnce {
public:
    template <class Find>
    Value Get(Find&& a_find)
    {
        if (!m_kept.load(std::memory_order_acquire)) {
            const MutexLock lock(m_lock);
            if (!m_kept.load(std::memory_order_relaxed)) {
                m_value = std::forward<Find>(a_find)();
                m_kept.store(true, std::memory_order_release);
            }
        }
        return m_value;
    }

private:
    Mutex m_lock;                     // held by the one finding
    std::atomic<bool> m_kept{false};  // set once m_value is written; never cleared
    // Written under m_lock before m_kept is set, read without it after: not GUARDED_BY, since the
    // reads after m_kept need no lock.
    Value m_value{};
};

}  // namespace kestrova::detail
