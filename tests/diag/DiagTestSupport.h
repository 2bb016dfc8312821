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
    explicit RecordedDebugger(bool a_attached = true) noexcept : attached_(a_attached) {}

    bool IsAttached() noexcept override
    {
        std::lock_guard guard(lock_);
        ++questions_;
        return attached_;
    }

    void Write(const char* a_line) noexcept override
    {
        std::lock_guard guard(lock_);
        lines_.emplace_back(a_line);
    }

    void SetAttached(bool a_attached)
    {
        std::lock_guard guard(lock_);
        attached_ = a_attached;
    }

    [[nodiscard]] int Questions()
    {
        std::lock_guard guard(lock_);
        return questions_;
    }

    [[nodiscard]] std::vector<std::string> Lines()
    {
        std::lock_guard guard(lock_);
        return lines_;
    }

private:
    std::mutex lock_;
    bool attached_;                   // guarded by lock_
    int questions_ = 0;               // guarded by lock_
    std::vector<std::string> lines_;  // guarded by lock_
};

}  // namespace kestrova::testing
