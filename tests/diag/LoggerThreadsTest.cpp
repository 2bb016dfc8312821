// The logger "Global" written from several threads at once, as the game's threads write it: every
// entry reaches the file and the debugger output whole, one line each, none lost. Needs no
// operating system (the file sink is spdlog's own, the debugger output a recording), so it runs
// natively under ThreadSanitizer too.

#include <algorithm>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include "TestFiles.h"
#include "diag/Log.h"
#include "diag/LogSetup.h"

namespace {

constexpr int kThreads = 4;
constexpr int kLinesPerThread = 500;

// A debugger always attached, recording every line written to it from any thread.
class RecordingDebugger final : public diag::DebuggerOutput {
public:
    bool IsAttached() noexcept override { return true; }

    void Write(const char* a_line) noexcept override
    {
        const std::lock_guard lock(m_lock);
        m_lines.emplace_back(a_line);
    }

    [[nodiscard]] std::vector<std::string> Lines()
    {
        const std::lock_guard lock(m_lock);
        return m_lines;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;  // guarded by m_lock
};

// The texts of the entries of a log's bytes, after checking each line's frame.
std::multiset<std::string> EntryTexts(const std::string& a_bytes, std::vector<std::string>& a_malformed)
{
    static const std::regex kEntry(R"(\[\d\d:\d\d:\d\d\.\d\d\d\] \[[ \d]+\] \[I\] (.*))");
    std::multiset<std::string> texts;
    std::size_t start = 0;
    while (start < a_bytes.size()) {
        const std::size_t end = a_bytes.find("\r\n", start);
        const std::string line = a_bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::smatch match;
        if (end != std::string::npos && std::regex_match(line, match, kEntry)) {
            texts.insert(match[1]);
        } else {
            a_malformed.push_back(line);
        }
        start = end == std::string::npos ? a_bytes.size() : end + 2;
    }
    return texts;
}

TEST(LoggerThreads, EveryEntryFromEveryThreadArrivesWholeInBothSinks)
{
    const kestrova::testing::ScratchFolder folder;
    const auto path = folder.Path() / "threads.log";
    const auto previous = spdlog::default_logger();
    RecordingDebugger recording;  // outlives the logger, let go of when the previous one is back
    diag::detail::InstallLogger({std::make_shared<spdlog::sinks::basic_file_sink_mt>(spdlog::filename_t(path.native()), true), {}},
                                recording);

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLinesPerThread; ++i) {
                diag::Info("thread {} entry {} of a line long enough to be written in more than one piece {}", t, i,
                           std::string(static_cast<std::size_t>(40 + i % 60), 'x'));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    spdlog::set_default_logger(previous);

    std::multiset<std::string> expected;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kLinesPerThread; ++i) {
            expected.insert("thread " + std::to_string(t) + " entry " + std::to_string(i) +
                            " of a line long enough to be written in more than one piece " +
                            std::string(static_cast<std::size_t>(40 + i % 60), 'x'));
        }
    }
    std::vector<std::string> malformed;
    EXPECT_EQ(EntryTexts(kestrova::testing::ReadFile(path), malformed), expected);
    EXPECT_EQ(malformed, std::vector<std::string>{});

    std::string debugger;
    const std::vector<std::string> debuggerLines = recording.Lines();
    for (const std::string& line : debuggerLines) {
        debugger += line;
    }
    EXPECT_EQ(debuggerLines.size(), expected.size());
    malformed.clear();
    EXPECT_EQ(EntryTexts(debugger, malformed), expected);
    EXPECT_EQ(malformed, std::vector<std::string>{});
}

}  // namespace
