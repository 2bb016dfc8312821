// The console object's one-time resolution under the first console lines arriving on several
// threads at once, and the object read anew at every line afterwards (the game may replace its
// console object while it runs). The game's two services are this file's own (there is no game
// in this program), so it needs no operating system and runs natively under ThreadSanitizer too.

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "RunTogether.h"
#include "bridge/ConsoleCall.h"
#include "game/Services.h"

namespace {

int g_firstConsole = 0;
int g_secondConsole = 0;
void* g_consoleGlobal = &g_firstConsole;  // the game's global that holds its console object
std::atomic<int> g_resolutions{0};

struct Line {
    void* console;
    std::string text;
};
std::mutex g_linesLock;
std::vector<Line> g_lines;

void Execute(void* a_console, const char* a_line)
{
    const std::lock_guard lock(g_linesLock);
    g_lines.push_back({a_console, a_line});
}

// Each thread sends a_count lines "line <thread> <n>", all threads starting at once.
void SendFromThreads(int a_threads, int a_count)
{
    kestrova::testing::RunTogether(a_threads, [a_count](int t) {
        for (int n = 0; n < a_count; ++n) {
            kestrova::ExecuteConsoleCommand(("line " + std::to_string(t) + " " + std::to_string(n)).c_str());
        }
    });
}

std::set<void*> ConsolesAndCount(std::size_t& a_count)
{
    const std::lock_guard lock(g_linesLock);
    std::set<void*> consoles;
    std::set<std::string> texts;
    for (const Line& line : g_lines) {
        consoles.insert(line.console);
        texts.insert(line.text);
    }
    a_count = texts.size();
    g_lines.clear();
    return consoles;
}

TEST(ConsoleResolution, ResolvedOnceAmongRacingFirstLinesAndTheObjectReadAtEveryLine)
{
    SendFromThreads(8, 50);
    std::size_t distinct = 0;
    EXPECT_EQ(ConsolesAndCount(distinct), std::set<void*>{&g_firstConsole});
    EXPECT_EQ(distinct, 8u * 50u);
    EXPECT_EQ(g_resolutions.load(), 1);

    // The game replaces its console object between lines: the next lines reach the new one.
    g_consoleGlobal = &g_secondConsole;
    SendFromThreads(4, 20);
    EXPECT_EQ(ConsolesAndCount(distinct), std::set<void*>{&g_secondConsole});
    EXPECT_EQ(distinct, 4u * 20u);
    EXPECT_EQ(g_resolutions.load(), 1);
}

}  // namespace

// The game's services this program stands in for.
namespace game {

void** ConsoleObjectAddress()
{
    g_resolutions.fetch_add(1);
    // Long enough for the other first lines to arrive while this one resolves.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return &g_consoleGlobal;
}

signatures::ExecuteConsoleCommand ConsoleExecuteFunction()
{
    return &Execute;
}

}  // namespace game
