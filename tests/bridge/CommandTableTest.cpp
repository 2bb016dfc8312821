// The console command table's one-time resolution under first calls arriving on several threads at
// once (one of them the command's installation), and the taking over of its entry. The game's
// services and the game module's base are this file's own (there is no game in this program), so
// it needs no operating system and runs natively under ThreadSanitizer too.

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "RE/Script.h"
#include "RunTogether.h"
#include "bridge/CommandTable.h"
#include "bridge/FuelRequest.h"
#include "game/Services.h"

namespace {

using kestrova::testing::LogCapture;
using kestrova::testing::LogLine;

// The game's table: records back to back, ended by the first record number past the commands.
std::array<RE::Script::SCRIPT_FUNCTION, 5> g_table = {{
    {"ShowVars", "sv", 0x1000, 0, "shows variables", 0, 0, 0, 0, nullptr, nullptr, {}},
    {nullptr, nullptr, 0x1001, 0, nullptr, 0, 0, 0, 0, nullptr, nullptr, {}},
    {"SetSubgraphToDebug", "ssd", 0x1002, 0, "debug help", 1, 0, 2, 0, nullptr, nullptr, {7, 7}},
    {"SetSubgraphToDebugX", "x", 0x1003, 0, "", 0, 0, 0, 0, nullptr, nullptr, {}},
    {"PastTheEnd", "", 0x1245, 0, "", 0, 0, 0, 0, nullptr, nullptr, {}},
}};
// The game module's base, 0x40 bytes below the table.
const std::uint64_t g_moduleBase = reinterpret_cast<std::uintptr_t>(g_table.data()) - 0x40;

std::atomic<int> g_resolutions{0};
void* g_consoleOutput = &g_resolutions;  // any object: the print records which one it was given

std::mutex g_printsLock;
std::vector<std::string> g_prints;

void Print(void* a_consoleOutput, const char* a_format, std::va_list)
{
    const std::lock_guard lock(g_printsLock);
    g_prints.push_back(a_consoleOutput == g_consoleOutput ? std::string(a_format) : "<wrong console output>");
}

bool Handler(const RE::Script::SCRIPT_PARAMETER*, const RE::Script::ParsedParameters*, void*, void*, void*,
             void*, double*, std::uint32_t*)
{
    return true;
}

const LogLine kFound{spdlog::level::info,
                     "GetFirstConsoleCommand: info: found first console command at address = Starfield.exe + 0x40"};

TEST(CommandTable, ResolvedOnceAmongRacingFirstCallsAndTheEntryTakenOver)
{
    LogCapture log;
    constexpr int kThreads = 8;
    std::atomic<bool> installed{false};
    std::array<RE::Script::SCRIPT_FUNCTION*, kThreads> found{};
    kestrova::testing::RunTogether(kThreads, [&](int t) {
        // Thread 0 installs the command: its first call races the others'.
        if (t == 0) {
            installed = kestrova::detail::TakeOverRequestCommand(&Handler);
        } else {
            found[static_cast<std::size_t>(t)] = kestrova::GetFirstConsoleCommand();
        }
    });

    EXPECT_EQ(g_resolutions.load(), 1);
    for (int t = 1; t < kThreads; ++t) {
        EXPECT_EQ(found[static_cast<std::size_t>(t)], g_table.data()) << "thread " << t;
    }
    ASSERT_TRUE(installed.load());

    const RE::Script::SCRIPT_FUNCTION& taken = g_table[2];
    EXPECT_STREQ(taken.functionName, "KestrovaRequestCallback");
    EXPECT_STREQ(taken.shortName, "");
    EXPECT_STREQ(taken.helpString, "");
    EXPECT_EQ(taken.referenceFunction, 0);
    EXPECT_EQ(taken.paramCount, 1);
    EXPECT_EQ(taken.executeFunction, &Handler);
    EXPECT_EQ(taken.params, kestrova::KestrovaRequestCallbackParams);
    EXPECT_EQ(taken.output, 0x1002u);
    EXPECT_EQ(taken.gameData[0], 7);
    // Only that entry: a name that merely starts the same is another command.
    EXPECT_STREQ(g_table[0].functionName, "ShowVars");
    EXPECT_STREQ(g_table[3].functionName, "SetSubgraphToDebugX");
    EXPECT_EQ(g_table[3].executeFunction, nullptr);

    // Every caller logs the record it found, and the installation its success once.
    std::vector<LogLine> lines = log.Lines();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads + 1));
    const LogLine registered = kestrova::testing::Info(
        "Install_Command_KestrovaPapyrusCallback: info: KestrovaRequestCallback command registered.");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), kFound), kThreads);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), registered), 1);

    // A second installation finds no entry left: the log and the console say so, the first stays.
    log.Clear();
    EXPECT_FALSE(kestrova::detail::TakeOverRequestCommand(&Handler));
    EXPECT_EQ(g_resolutions.load(), 1);
    EXPECT_EQ(g_table[2].executeFunction, &Handler);
    lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], kFound);
    EXPECT_EQ(lines[1], kestrova::testing::Error("Install_Command_KestrovaPapyrusCallback: error: "
                                                 "KestrovaRequestCallback command couldn't be registered."));
    const std::lock_guard lock(g_printsLock);
    EXPECT_EQ(g_prints, std::vector<std::string>{"ERROR: Install_Command_KestrovaPapyrusCallback command "
                                                 "'KestrovaRequestCallback' couldn't be registered. This command "
                                                 "will not work."});
}

}  // namespace

// The game's services and the one system query this program stands in for.
namespace game {

RE::Script::SCRIPT_FUNCTION* ConsoleCommandTableAddress()
{
    g_resolutions.fetch_add(1);
    // Long enough for the other first calls to arrive while this one resolves.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return g_table.data();
}

void** ConsoleOutputObjectAddress()
{
    return &g_consoleOutput;
}

signatures::PrintToConsole ConsolePrintFunction()
{
    return &Print;
}

}  // namespace game

namespace kestrova::detail {

std::uint64_t GameModuleBase() noexcept
{
    return g_moduleBase;
}

}  // namespace kestrova::detail
