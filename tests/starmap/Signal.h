#pragma once
// What the star map thread tests wait with: a flag one thread raises and others wait for, never
// longer than the patience, so a fault ends a test with its message instead of hanging it.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace readout_test {

// Long enough for anything that must happen.
inline constexpr auto kPatience = std::chrono::seconds(10);

class Signal {
public:
    void Raise()
    {
        {
            const std::lock_guard lock(mutex_);
            raised_ = true;
        }
        changed_.notify_all();
    }
    // Whether it was raised within a_time.
    bool WaitFor(std::chrono::milliseconds a_time)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, a_time, [this] { return raised_; });
    }
    bool Wait() { return WaitFor(kPatience); }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool raised_ = false;
};

}  // namespace readout_test
