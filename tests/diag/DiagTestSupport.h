#pragma once
// Helpers of the diagnostics tests: a folder of the test's own, whole-file reads and a debugger
// output that records what reaches it.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "FolderTree.h"
#include "diag/DebuggerSink.h"

namespace diag::testing {

// A fresh, empty folder in the temporary folder, named after the running test and this process,
// removed again at the end of the test.
class ScratchFolder {
public:
    ScratchFolder()
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("kestrova-diag-") + test->test_suite_name() + "-" +
                           test->name() + "-" + std::to_string(::GetCurrentProcessId());
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        path_ = std::filesystem::temp_directory_path() / name;
        testbed::RemoveTree(path_.wstring());
        EXPECT_TRUE(testbed::MakeFolders(path_.wstring()));
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() noexcept
    {
        // Folders below it may be deeper than the standard library reaches.
        testbed::RemoveTree(path_.wstring());
    }

    const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string ReadWholeFile(const std::filesystem::path& a_path)
{
    std::ifstream file(a_path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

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
