// The console object's one-time resolution under the first console lines arriving on several
// threads at once, and the object read anew at every line afterwards (the game may replace its
// console object while it runs). The game's two services are this file's stand-in, handed to the
// console line (there is no game in this program), so it needs no operating system and runs
// natively under ThreadSanitizer too.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "RunTogether.h"
#include "ConsoleStandIn.h"
#include "bridge/ConsoleCall.h"

namespace {

// A console object of the stand-in game: it records the lines run on it. The tag tells it from
// anything else the game's function might be handed in its place.
struct RecordingConsole {
    static constexpr std::uint64_t kTag = 0x436F6E736F6C6521;

    // The lines run on it so far, then none.
    std::vector<std::string> TakeLines()
    {
        const std::lock_guard guard(lock);
        return std::exchange(lines, {});
    }

    const std::uint64_t tag = kTag;
    std::mutex lock;
    std::vector<std::string> lines;  // guarded by lock
};

// The game's two console services: the global that holds the console object, resolved slowly and
// counted, and the function that runs a line on the console object it is handed.
class TwoConsoles final : public kestrova::testing::ConsoleStandIn {
public:
    void** ConsoleObjectAddress() override
    {
        resolutions.fetch_add(1);
        // Long enough for the other first lines to arrive while this one resolves.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return &consoleGlobal;
    }

    game::signatures::ExecuteConsoleCommand ConsoleExecuteFunction() override { return &Execute; }

    RecordingConsole first;
    RecordingConsole second;
    void* consoleGlobal = &first;  // the game's global that holds its console object
    std::atomic<int> resolutions{0};

private:
    static void Execute(void* a_console, const char* a_line)
    {
        auto* console = static_cast<RecordingConsole*>(a_console);
        if (console->tag != RecordingConsole::kTag) {
            return;  // not a console object: the line is lost
        }
        const std::lock_guard guard(console->lock);
        console->lines.emplace_back(a_line);
    }
};

// Each thread sends a_count lines "line <thread> <n>" on a_console, all threads starting at once.
void SendFromThreads(kestrova::detail::ConsoleLine& a_console, int a_threads, int a_count)
{
    kestrova::testing::RunTogether(a_threads, [&a_console, a_count](int t) {
        for (int n = 0; n < a_count; ++n) {
            a_console.Execute(("line " + std::to_string(t) + " " + std::to_string(n)).c_str());
        }
    });
}

std::size_t DistinctLines(RecordingConsole& a_console)
{
    const std::vector<std::string> lines = a_console.TakeLines();
    return std::set<std::string>(lines.begin(), lines.end()).size();
}

TEST(ConsoleResolution, ResolvedOnceAmongRacingFirstLinesAndTheObjectReadAtEveryLine)
{
    TwoConsoles game;
    kestrova::detail::ConsoleLine console(game);

    SendFromThreads(console, 8, 50);
    EXPECT_EQ(DistinctLines(game.first), 8u * 50u);
    EXPECT_EQ(DistinctLines(game.second), 0u);
    EXPECT_EQ(game.resolutions.load(), 1);

    // The game replaces its console object between lines: the next lines reach the new one.
    game.consoleGlobal = &game.second;
    SendFromThreads(console, 4, 20);
    EXPECT_EQ(DistinctLines(game.second), 4u * 20u);
    EXPECT_EQ(DistinctLines(game.first), 0u);
    EXPECT_EQ(game.resolutions.load(), 1);
}

}  // namespace
