// Compiled, never run: with KESTROVA_LOCK_CASE naming one misuse of a lock, clang's analysis must
// refuse to build this file (tests/diag/CMakeLists.txt names the message each case gives); with
// KESTROVA_LOCK_CASE 0 it builds without a warning, so each error is the case's own.

#include <cstddef>
#include <mutex>

#include "diag/Mutex.h"

#ifndef KESTROVA_LOCK_CASE
#error "KESTROVA_LOCK_CASE names the case"
#endif

namespace {

class Counter {
public:
    void Add() KESTROVA_EXCLUDES(mutex_)
    {
        const kestrova::MutexLock lock(mutex_);
        AddLocked();
    }

    std::size_t Read() KESTROVA_EXCLUDES(mutex_)
    {
#if KESTROVA_LOCK_CASE == 1  // a guarded field read without its mutex
        return count_;
#else
        const kestrova::MutexLock lock(mutex_);
        return count_;
#endif
    }

    void Reset() KESTROVA_EXCLUDES(mutex_)
    {
#if KESTROVA_LOCK_CASE == 2  // a guarded field written without its mutex
        count_ = 0;
#else
        const kestrova::MutexLock lock(mutex_);
        count_ = 0;
#endif
    }

    void AddTwice() KESTROVA_EXCLUDES(mutex_)
    {
#if KESTROVA_LOCK_CASE == 3  // a function that needs the mutex called without it
        AddLocked();
        Add();
#elif KESTROVA_LOCK_CASE == 4  // a function that takes the mutex called with it held
        const kestrova::MutexLock lock(mutex_);
        AddLocked();
        Add();
#else
        Add();
        Add();
#endif
    }

    // Lets go of the lock around a_call, as the host's door does around a call into a plug-in.
    template <class Call>
    void AddAround(Call&& a_call) KESTROVA_EXCLUDES(mutex_)
    {
        kestrova::UniqueLock lock(mutex_);
        AddLocked();
        lock.Unlock();
        a_call();
#if KESTROVA_LOCK_CASE == 5  // the field touched after the lock was let go of, before it is retaken
        AddLocked();
        lock.Lock();
#else
        lock.Lock();
        AddLocked();
#endif
    }

    void WaitForAny() KESTROVA_EXCLUDES(mutex_)
    {
        const kestrova::MutexLock lock(mutex_);
#if KESTROVA_LOCK_CASE == 6  // a wait predicate that reads the field without declaring the mutex
        changed_.Wait(mutex_, [this] { return count_ > 0; });
#else
        changed_.Wait(mutex_, [this]() KESTROVA_REQUIRES(mutex_) { return count_ > 0; });
#endif
    }

    void Notify() { changed_.NotifyAll(); }

    void LockTheStandardWay()
    {
#if KESTROVA_LOCK_CASE == 7  // the standard holders, which the analysis cannot see into
        const std::lock_guard lock(mutex_);
#endif
    }

private:
    void AddLocked() KESTROVA_REQUIRES(mutex_) { ++count_; }

    kestrova::Mutex mutex_;
    kestrova::ConditionVariable changed_;
    std::size_t count_ KESTROVA_GUARDED_BY(mutex_) = 0;
};

}  // namespace

// Keeps every member instantiated and used.
std::size_t KestrovaLockAnalysisCase()
{
    Counter counter;
    counter.AddTwice();
    counter.AddAround([] {});
    counter.Notify();
    counter.WaitForAny();
    counter.LockTheStandardWay();
    const std::size_t count = counter.Read();
    counter.Reset();
    return count;
}
