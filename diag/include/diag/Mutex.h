#pragma once
// The project's mutex: std::mutex as a lock that clang's analysis knows (the standard library's
// carries no annotations), with the scoped holders the code takes it through. Behaves as
// std::mutex does: Lock may throw std::system_error, nothing else throws. Needs no operating
// system.
//
// It offers no lower-case lock() and unlock() on purpose: std::lock_guard and std::unique_lock,
// which the analysis cannot see into, do not compile with it.

#include <condition_variable>
#include <mutex>
#include <utility>

#include "diag/ThreadSafety.h"

namespace kestrova {

class KESTROVA_CAPABILITY("mutex") Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Blocks until the calling thread holds the mutex; it must not hold it already.
    void Lock() KESTROVA_ACQUIRE() { m_mutex.lock(); }
    // The calling thread must hold the mutex.
    void Unlock() noexcept KESTROVA_RELEASE() { m_mutex.unlock(); }

private:
    friend class ConditionVariable;
    std::mutex m_mutex;
};

// Holds a_mutex from its construction to its destruction.
class KESTROVA_SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex& a_mutex) KESTROVA_ACQUIRE(a_mutex) : m_mutex(a_mutex) { m_mutex.Lock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;
    ~MutexLock() KESTROVA_RELEASE() { m_mutex.Unlock(); }

private:
    Mutex& m_mutex;
};

// Holds a_mutex from its construction, may let go of it and take it again in between, and lets go
// at its destruction if it holds it then. Not shared between threads.
class KESTROVA_SCOPED_CAPABILITY UniqueLock {
public:
    explicit UniqueLock(Mutex& a_mutex) KESTROVA_ACQUIRE(a_mutex) : m_mutex(a_mutex) { m_mutex.Lock(); }
    UniqueLock(const UniqueLock&) = delete;
    UniqueLock& operator=(const UniqueLock&) = delete;
    ~UniqueLock() KESTROVA_RELEASE()
    {
        if (m_held) {
            m_mutex.Unlock();
        }
    }

    // Takes the mutex again; it must have been let go of with Unlock.
    void Lock() KESTROVA_ACQUIRE()
    {
        m_mutex.Lock();
        m_held = true;
    }
    // Lets go of the mutex; it must be held.
    void Unlock() noexcept KESTROVA_RELEASE()
    {
        m_held = false;
        m_mutex.Unlock();
    }

private:
    Mutex& m_mutex;
    bool m_held = true;
};

// std::condition_variable on the project's mutex.
class ConditionVariable {
public:
    void NotifyOne() noexcept { m_condition.notify_one(); }
    void NotifyAll() noexcept { m_condition.notify_all(); }

    // Waits until a_ready() is true; the caller holds a_mutex, which the wait lets go of while it
    // sleeps and holds again whenever it calls a_ready and when it returns. A predicate that reads
    // fields a_mutex guards is declared KESTROVA_REQUIRES(that mutex).
    template <class Predicate>
    void Wait(Mutex& a_mutex, Predicate a_ready) KESTROVA_REQUIRES(a_mutex)
    {
        // The caller's hold is lent to the standard wait and handed back afterwards, also when
        // a_ready throws: the caller's holder lets go of it, never this one.
        std::unique_lock<std::mutex> lent(a_mutex.m_mutex, std::adopt_lock);
        struct HandBack {
            std::unique_lock<std::mutex>& lock;
            ~HandBack() { static_cast<void>(lock.release()); }
        } const handBack{lent};
        m_condition.wait(lent, std::move(a_ready));
    }

private:
    std::condition_variable m_condition;
};

}  // namespace kestrova
