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
        if (!kept_.load(std::memory_order_acquire)) {
            const MutexLock lock(lock_);
            if (!kept_.load(std::memory_order_relaxed)) {
                value_ = std::forward<Find>(a_find)();
                kept_.store(true, std::memory_order_release);
            }
        }
        return value_;
    }

private:
    Mutex lock_;                     // held by the one finding
    std::atomic<bool> kept_{false};  // set once value_ is written; never cleared
    // Written under lock_ before kept_ is set, read without it after: not GUARDED_BY, since the
    // reads after kept_ need no lock.
    Value value_{};
};

}  // namespace kestrova::detail
