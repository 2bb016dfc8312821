#pragma once
// The game's console: the console objects, the command table, running a line as typed, and the
// console print.

#include <cstdarg>
#include <cstddef>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "RE/Script.h"
#include "diag/ThreadSafety.h"
#include "hostgame/Records.h"

namespace hostgame::detail {

class Inside;

// The console's part of a world: the runs of the game's own handlers, and the commands running
// now, each with the thread it runs on (a handler asks which command it is running for).
struct ConsoleState {
    struct Running {
        std::thread::id thread;
        const RE::Script::SCRIPT_FUNCTION* command;
    };
    std::vector<CommandRun> commandRuns;
    std::vector<Running> running;
    ConsoleRefusals refusals;
};

// Fills the command table afresh: 0x1000 up to the closing record 0x1245, "SetSubgraphToDebug"
// at 0x1190 unless a_options removes it, every record with the game's own handler.
void ResetCommandTable(const WorldOptions& a_options);

[[nodiscard]] std::span<RE::Script::SCRIPT_FUNCTION> CommandTable() noexcept;

// Command table records whose handler is no longer the game's own.
[[nodiscard]] std::size_t CountTakenOverCommands() noexcept;

// The console object, as its global holds it now.
[[nodiscard]] void* ConsoleObject() noexcept;

// The game replaces its console object while it runs: the global holds a new object from now on,
// and lines sent to the old one are refused. Returns the new object. Inside the door.
void* ReplaceConsoleObject(Inside& a_inside) KESTROVA_REQUIRES(a_inside);

// A new world starts with the first console object.
void ResetConsoleObject() noexcept;

// ExecuteConsoleCommand: runs a_line on a_console, which must be the console object.
void ExecuteConsoleCommandService(void* a_console, const char* a_line) noexcept;

// Runs a_line as typed: a CGF line calls its Papyrus function, any other line runs the command
// table record of its name with the line's parameter (outside the lock: it may be a plug-in's).
// a_typed: typed in the console (a scenario's line), not run by a plug-in.
void RunConsoleLine(Inside& a_inside, const char* a_line, bool a_typed) KESTROVA_REQUIRES(a_inside);

// The console services a plug-in reaches by identifier.
void AppendConsoleServices(std::vector<ServiceAddress>& a_services);

}  // namespace hostgame::detail
