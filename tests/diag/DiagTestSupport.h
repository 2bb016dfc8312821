#pragma once
// Helpers of the diagnostics tests: a debugger output that records what reaches it, and the
// support kit's scratch folder and whole-file reads under the names these tests use.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "diag/DebuggerSink.h"

namespace diag::testing {

using kestrova::testing::ScratchFolder;
inline constexpr auto* ReadWholeFile = &kestrova::testing::ReadFile;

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

    static DebuggerOutput Output() noexcept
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

}  // namespace diag::testing
