#pragma once
// Helpers of the diagnostics tests: a debugger output that records what reaches it.

#include <mutex>
#include <string>
#include <vector>

#include "diag/DebuggerSink.h"

namespace kestrova::testing {

// A debugger output whose attachment the test sets, recording every line written to it.
struct RecordedDebugger {
    static inline std::mutex lock;
    static inline bool attached = true;
    static inline int questions = 0;
    static inline std::vector<std::string> lines;

    static void Reset(bool a_attached)
    {
        std::lock_guard guard(lock);
        attached = a_attached;
        questions = 0;
        lines.clear();
    }

    static std::vector<std::string> Lines()
    {
        std::lock_guard guard(lock);
        return lines;
    }

    static diag::DebuggerOutput Output() noexcept
    {
        return {[]() noexcept {
                    std::lock_guard guard(lock);
                    ++questions;
                    return attached;
                },
                [](const char* a_line) noexcept {
                    std::lock_guard guard(lock);
                    lines.emplace_back(a_line);
                }};
    }
};

}  // namespace kestrova::testing
