#pragma once
// A flag one thread raises and others wait for, each wait bounded: the tests that stage an
// interleaving of threads wait through it, and a wait that runs out is the test's failure, never
// a hang. Needs no operating system.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kestrova::testing {

// Long enough for anything that must happen on a loaded machine.
inline constexpr std::chrono::milliseconds kPatience{10'000};

class Signal {
public:
    void Raise()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_raised = true;
        }
        m_changed.notify_all();
    }

    // True when the flag was raised within a_time (at once when it already was).
    bool WaitFor(std::chrono::milliseconds a_time)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, a_time, [this] { return m_raised; });
    }
    bool Wait() { return WaitFor(kPatience); }

    [[nodiscard]] bool Raised()
    {
        const std::lock_guard lock(m_mutex);
        return m_raised;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_raised = false;  // guarded by m_mutex
};

}  // namespace kestrova::testing
