// The console command table's one-time resolution under first calls arriving on several threads at
// once (one of them the command's installation), and the taking over of its entry. The game's
// services and the game module's base are this file's stand-ins, handed to the table (there is no
// game in this program), so it needs no operating system and runs natively under ThreadSanitizer
// too.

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

#include "ConsoleStandIn.h"
#include "LogCapture.h"
#include "RE/Script.h"
#include "RunTogether.h"
#include "bridge/CommandTable.h"

namespace {

using kestrova::testing::LogCapture;
using kestrova::testing::LogLine;

// The console output object of the stand-in game: it records what is printed on it. The tag tells
// it from anything else the print might be handed in its place.
struct RecordingOutput {
    static constexpr std::uint64_t kTag = 0x4F75747075742121;

    const std::uint64_t tag = kTag;
    std::mutex lock;
    std::vector<std::string> prints;  // guarded by lock
};

// The game's command table and console output: the table resolved slowly and counted, the print
// recording on the output object it is handed.
class GameTable final : public kestrova::testing::ConsoleStandIn {
public:
    RE::Script::SCRIPT_FUNCTION* ConsoleCommandTableAddress() override
    {
        resolutions.fetch_add(1);
        // Long enough for the other first calls to arrive while this one resolves.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return table.data();
    }

    void** ConsoleOutputObjectAddress() override { return &m_outputGlobal; }
    game::signatures::PrintToConsole ConsolePrintFunction() override { return &Print; }

    [[nodiscard]] std::vector<std::string> Prints()
    {
        const std::lock_guard lock(m_output.lock);
        return m_output.prints;
    }

    // The game's table: records back to back, ended by the first record number past the commands.
    std::array<RE::Script::SCRIPT_FUNCTION, 5> table = {{
        {"ShowVars", "sv", 0x1000, 0, "shows variables", 0, 0, 0, 0, nullptr, nullptr, {}},
        {nullptr, nullptr, 0x1001, 0, nullptr, 0, 0, 0, 0, nullptr, nullptr, {}},
        {"SetSubgraphToDebug", "ssd", 0x1002, 0, "debug help", 1, 0, 2, 0, nullptr, nullptr, {7, 7}},
        {"SetSubgraphToDebugX", "x", 0x1003, 0, "", 0, 0, 0, 0, nullptr, nullptr, {}},
        {"PastTheEnd", "", 0x1245, 0, "", 0, 0, 0, 0, nullptr, nullptr, {}},
    }};
    std::atomic<int> resolutions{0};

private:
    static void Print(void* a_consoleOutput, const char* a_format, std::va_list)
    {
        auto* output = static_cast<RecordingOutput*>(a_consoleOutput);
        if (output->tag != RecordingOutput::kTag) {
            return;  // not the console output object: the print is lost
        }
        const std::lock_guard lock(output->lock);
        output->prints.emplace_back(a_format);
    }

    RecordingOutput m_output;
    void* m_outputGlobal = &m_output;  // the game's global that holds the console output object
};

// The game module, 0x40 bytes below the table.
class ModuleBelow final : public kestrova::detail::GameModule {
public:
    explicit ModuleBelow(const GameTable& a_game) noexcept : m_game(a_game) {}
    std::uint64_t Base() noexcept override { return reinterpret_cast<std::uintptr_t>(m_game.table.data()) - 0x40; }

private:
    const GameTable& m_game;
};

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
    GameTable game;
    ModuleBelow module(game);
    kestrova::detail::CommandTable commands(game, module);
    constexpr int kThreads = 8;
    std::atomic<bool> installed{false};
    std::array<RE::Script::SCRIPT_FUNCTION*, kThreads> found{};
    kestrova::testing::RunTogether(kThreads, [&](int t) {
        // Thread 0 installs the command: its first call races the others'.
        if (t == 0) {
            installed = commands.TakeOverRequestCommand(&Handler);
        } else {
            found[static_cast<std::size_t>(t)] = commands.FirstCommand();
        }
    });

    EXPECT_EQ(game.resolutions.load(), 1);
    for (int t = 1; t < kThreads; ++t) {
        EXPECT_EQ(found[static_cast<std::size_t>(t)], game.table.data()) << "thread " << t;
    }
    ASSERT_TRUE(installed.load());

    const RE::Script::SCRIPT_FUNCTION& taken = game.table[2];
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
    EXPECT_STREQ(game.table[0].functionName, "ShowVars");
    EXPECT_STREQ(game.table[3].functionName, "SetSubgraphToDebugX");
    EXPECT_EQ(game.table[3].executeFunction, nullptr);

    // Every caller logs the record it found, and the installation its success once.
    std::vector<LogLine> lines = log.Lines();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads + 1));
    const LogLine registered = kestrova::testing::Info(
        "Install_Command_KestrovaPapyrusCallback: info: KestrovaRequestCallback command registered.");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), kFound), kThreads);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), registered), 1);

    // A second installation finds no entry left: the log and the console say so, the first stays.
    log.Clear();
    EXPECT_FALSE(commands.TakeOverRequestCommand(&Handler));
    EXPECT_EQ(game.resolutions.load(), 1);
    EXPECT_EQ(game.table[2].executeFunction, &Handler);
    lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], kFound);
    EXPECT_EQ(lines[1], kestrova::testing::Error("Install_Command_KestrovaPapyrusCallback: error: "
                                                 "KestrovaRequestCallback command couldn't be registered."));
    EXPECT_EQ(game.Prints(), std::vector<std::string>{"ERROR: Install_Command_KestrovaPapyrusCallback command "
                                                      "'KestrovaRequestCallback' couldn't be registered. This command "
                                                      "will not work."});
}

}  // namespace
