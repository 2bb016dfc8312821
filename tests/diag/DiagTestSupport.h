#pragma once
// Helpers of the diagnostics tests: a debugger output that records what reaches it.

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

namespace kestrova::testing {


// A debugger output whose attachment the test sets, recording every line written to it. Any
// thread.
class RecordedDebugger final : public diag::DebuggerOutput {
public:
    explicit RecordedDebugger(bool a_attached = true) noexcept : m_attached(a_attached) {}

    bool IsAttached() noexcept override
    {
        std::lock_guard guard(m_lock);
        ++m_questions;
        return m_attached;
    }

    void Write(const char* a_line) noexcept override
    {
        std::lock_guard guard(m_lock);
        m_lines.emplace_back(a_line);
    }

    void SetAttached(bool a_attached)
    {
        std::lock_guard guard(m_lock);
        m_attached = a_attached;
    }

    [[nodiscard]] int Questions()
    {
        std::lock_guard guard(m_lock);
        return m_questions;
    }

    [[nodiscard]] std::vector<std::string> Lines()
    {
        std::lock_guard guard(m_lock);
        return m_lines;
    }

private:
    std::mutex m_lock;
    bool m_attached;                   // guarded by m_lock
    int m_questions = 0;               // guarded by m_lock
    std::vector<std::string> m_lines;  // guarded by m_lock
};

}  // namespace kestrova::testing
