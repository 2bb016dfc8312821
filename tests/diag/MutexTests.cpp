// The project's mutex and its holders as the host's threads use them: a wait that sleeps until
// another thread's change, a wait whose predicate throws, a holder that lets go of the mutex and
// takes it back. Needs no operating system, so it runs natively under ThreadSanitizer too, which
// reports a mutex let go of twice (a hand-back that goes wrong is silent elsewhere).
//
// Every wait for another thread is bounded: a thread that has not finished in time is left behind
// with the state it shares, and the test fails saying what did not happen.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "diag/Mutex.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kBound = 30s;

struct Shared {
    kestrova::Mutex mutex;
    kestrova::ConditionVariable changed;
    bool waiting KESTROVA_GUARDED_BY(mutex) = false;
    int value KESTROVA_GUARDED_BY(mutex) = 0;
    int seen KESTROVA_GUARDED_BY(mutex) = -1;
};

// Sleeps in steps of a millisecond until a_done() is true or kBound has passed; a_done() then.
template <class Done>
bool TrueWithin(Done a_done)
{
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (!a_done() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    return a_done();
}

// A thread waited for with kBound. (No std::future: the clang build's runtime lacks the
// thread-locals std::call_once needs.)
class BoundedThread {
public:
    explicit BoundedThread(std::function<void()> a_work)
        : m_done(std::make_shared<std::atomic<bool>>(false)),
          m_thread([done = m_done, work = std::move(a_work)] {
              work();
              done->store(true);
          })
    {
    }
    BoundedThread(const BoundedThread&) = delete;
    BoundedThread& operator=(const BoundedThread&) = delete;
    ~BoundedThread()
    {
        if (m_thread.joinable()) {
            m_thread.detach();  // still blocked: it keeps its own share of the state
        }
    }

    // True when the thread ended within kBound.
    [[nodiscard]] bool Finished()
    {
        if (!TrueWithin([this] { return m_done->load(); })) {
            return false;
        }
        m_thread.join();
        return true;
    }

private:
    std::shared_ptr<std::atomic<bool>> m_done;
    std::thread m_thread;
};

// True once the waiting thread has set its flag, within kBound.
bool WaitsWithin(const std::shared_ptr<Shared>& a_shared)
{
    return TrueWithin([&a_shared] {
        const kestrova::MutexLock lock(a_shared->mutex);
        return a_shared->waiting;
    });
}

// True when another thread takes the mutex and lets go of it within kBound.
bool IsFree(const std::shared_ptr<Shared>& a_shared)
{
    BoundedThread taker([a_shared] {
        const kestrova::MutexLock lock(a_shared->mutex);
        ++a_shared->value;
    });
    return taker.Finished();
}

TEST(ConditionVariable, AWaitSleepsUntilAnotherThreadMakesItsPredicateTrueAndNotifies)
{
    const struct {
        const char* name;
        void (kestrova::ConditionVariable::*notify)() noexcept;
    } kNotifications[] = {
        {"NotifyOne", &kestrova::ConditionVariable::NotifyOne},
        {"NotifyAll", &kestrova::ConditionVariable::NotifyAll},
    };
    for (const auto& notification : kNotifications) {
        SCOPED_TRACE(notification.name);
        const auto shared = std::make_shared<Shared>();
        BoundedThread waiter([shared] {
            const kestrova::MutexLock lock(shared->mutex);
            // Set with the mutex held, which the wait alone lets go of: once another thread
            // sees it, this thread sleeps in the wait.
            shared->waiting = true;
            shared->changed.Wait(shared->mutex,
                                 [&shared]() KESTROVA_REQUIRES(shared->mutex) { return shared->value > 0; });
            shared->seen = shared->value;
        });
        ASSERT_TRUE(WaitsWithin(shared)) << "the waiting thread did not reach its wait within 30 s";
        {
            const kestrova::MutexLock lock(shared->mutex);
            shared->value = 7;
        }
        (shared->changed.*notification.notify)();
        ASSERT_TRUE(waiter.Finished()) << "the waiting thread did not wake within 30 s of " << notification.name;
        const kestrova::MutexLock lock(shared->mutex);
        EXPECT_EQ(shared->seen, 7) << "the wait returned before the predicate was true";
    }
}

TEST(ConditionVariable, APredicateThatThrowsLeavesTheMutexToTheCallersHolder)
{
    const auto shared = std::make_shared<Shared>();
    bool thrown = false;
    try {
        const kestrova::MutexLock lock(shared->mutex);
        shared->changed.Wait(shared->mutex, []() -> bool { throw std::runtime_error("not ready"); });
    } catch (const std::runtime_error&) {
        thrown = true;
    }
    ASSERT_TRUE(thrown) << "the predicate's exception did not reach the caller";
    // The caller's holder let go of the mutex, and only it: another thread takes it now.
    EXPECT_TRUE(IsFree(shared)) << "the mutex stayed held after the holder's end (30 s)";
}

TEST(UniqueLock, LetsGoOfTheMutexForAnotherThreadAndTakesItBack)
{
    const auto shared = std::make_shared<Shared>();
    {
        kestrova::UniqueLock lock(shared->mutex);
        shared->value = 1;
        lock.Unlock();
        ASSERT_TRUE(IsFree(shared)) << "another thread could not take the mutex after Unlock within 30 s";
        lock.Lock();
        EXPECT_EQ(shared->value, 2);
    }
    ASSERT_TRUE(IsFree(shared)) << "the mutex, taken back with Lock, stayed held after its holder's end (30 s)";
    {
        kestrova::UniqueLock lock(shared->mutex);
        lock.Unlock();
    }  // not held after Unlock: nothing to let go of here
    ASSERT_TRUE(IsFree(shared)) << "the mutex stayed held after a holder that let go of it ended (30 s)";
    const kestrova::MutexLock lock(shared->mutex);
    EXPECT_EQ(shared->value, 4);
}

}  // namespace
