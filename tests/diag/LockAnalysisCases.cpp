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
    void Add() KESTROVA_EXCLUDES(m_mutex)
    {
        const kestrova::MutexLock lock(m_mutex);
        AddLocked();
    }

    std::size_t Read() KESTROVA_EXCLUDES(m_mutex)
    {
#if KESTROVA_LOCK_CASE == 1  // a guarded field read without its mutex
        return m_count;
#else
        const kestrova::MutexLock lock(m_mutex);
        return m_count;
#endif
    }

    void Reset() KESTROVA_EXCLUDES(m_mutex)
    {
#if KESTROVA_LOCK_CASE == 2  // a guarded field written without its mutex
        m_count = 0;
#else
        const kestrova::MutexLock lock(m_mutex);
        m_count = 0;
#endif
    }

    void AddTwice() KESTROVA_EXCLUDES(m_mutex)
    {
#if KESTROVA_LOCK_CASE == 3  // a function that needs the mutex called without it
        AddLocked();
        Add();
#elif KESTROVA_LOCK_CASE == 4  // a function that takes the mutex called with it held
        const kestrova::MutexLock lock(m_mutex);
        AddLocked();
        Add();
#else
        Add();
        Add();
#endif
    }

    // Lets go of the lock around a_call, as the host's door does around a call into a plug-in.
    template <class Call>
    void AddAround(Call&& a_call) KESTROVA_EXCLUDES(m_mutex)
    {
        kestrova::UniqueLock lock(m_mutex);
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

    void WaitForAny() KESTROVA_EXCLUDES(m_mutex)
    {
        const kestrova::MutexLock lock(m_mutex);
#if KESTROVA_LOCK_CASE == 6  // a wait predicate that reads the field without declaring the mutex
        m_changed.Wait(m_mutex, [this] { return m_count > 0; });
#else
        m_changed.Wait(m_mutex, [this]() KESTROVA_REQUIRES(m_mutex) { return m_count > 0; });
#endif
    }

    void Notify() { m_changed.NotifyAll(); }

    void LockTheStandardWay()
    {
#if KESTROVA_LOCK_CASE == 7  // the standard holders, which the analysis cannot see into
        const std::lock_guard lock(m_mutex);
#endif
    }

private:
    void AddLocked() KESTROVA_REQUIRES(m_mutex) { ++m_count; }

    kestrova::Mutex m_mutex;
    kestrova::ConditionVariable m_changed;
    std::size_t m_count KESTROVA_GUARDED_BY(m_mutex) = 0;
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
