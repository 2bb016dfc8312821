#pragma once
// The exit codes of Starfield.exe: the one home of each, for the program, for the game's side that
// ends the process itself (a freed menu used), and for the usage text that lists them. Needs no
// operating system.

#include <string_view>

namespace hostbase {

// Of the --strict failures, the first of 8, 7, 11, 9, 5 that applies is the run's code: a skipped
// --plugin is why nothing loaded, nothing loaded is why events reach nothing, and nothing loaded or
// a refused line is why calls are missing.
enum class ExitCode : int {
    kDone = 0,               // the scenario ran to its end (also with faults the game caught)
    kSetUpFailed = 1,        // the host could not set itself up
    kBadScenario = 2,        // a malformed command line, an unknown command or a malformed argument
    kBrokenCall = 3,         // a plug-in called a game object through a vtable slot it does not have
    kFreedMenu = 4,          // a plug-in used a freed menu or a value its movie handed out
    kReceiverMismatch = 5,   // --strict: the receiver script or a call did not fit
    kPluginUnloadable = 6,   // the DLL of --plugin could not be opened or loaded
    kNoPluginLoaded = 7,     // --strict: no plug-in was loaded
    kPluginSkipped = 8,      // --strict: the --plugin DLL was skipped
    kConsoleRefused = 9,     // --strict: the game's console refused a line
    kUnreadableInput = 10,   // an input file cannot be read (found before anything is written)
    kScenarioSlip = 11,      // --strict: a scenario line reached nothing of Kestrova's (noted at its line)
};

// The process's exit status for a_code.
[[nodiscard]] constexpr int ExitStatus(ExitCode a_code) noexcept { return static_cast<int>(a_code); }

// One exit code as the usage text and the table of exit codes in host/README.md name it.
struct ExitCodeRow {
    ExitCode code;
    std::string_view name;     // a few words, e.g. "bad scenario"
    std::string_view summary;  // one line
};

// Every exit code, ascending; the usage text lists them from here.
inline constexpr ExitCodeRow kExitCodeRows[] = {
    {ExitCode::kDone, "done", "the scenario ran to its end"},
    {ExitCode::kSetUpFailed, "set-up failed", "the host could not set itself up"},
    {ExitCode::kBadScenario, "bad scenario", "a malformed command line, unknown command or malformed argument"},
    {ExitCode::kBrokenCall, "broken call", "a plug-in called a game object through a vtable slot it lacks"},
    {ExitCode::kFreedMenu, "freed menu", "a plug-in used a menu or a value after the game freed it"},
    {ExitCode::kReceiverMismatch, "receiver mismatch", "--strict: the receiver script or a call did not fit"},
    {ExitCode::kPluginUnloadable, "plug-in unloadable", "the DLL of --plugin could not be opened or loaded"},
    {ExitCode::kNoPluginLoaded, "no plug-in loaded", "--strict: no plug-in was loaded"},
    {ExitCode::kPluginSkipped, "plug-in skipped", "--strict: the --plugin DLL was skipped"},
    {ExitCode::kConsoleRefused, "console refused", "--strict: the game's console refused a line"},
    {ExitCode::kUnreadableInput, "unreadable input", "an input file (scenario, receiver script, --plugin DLL) cannot be read"},
    {ExitCode::kScenarioSlip, "scenario slip", "--strict: a scenario line reached nothing of Kestrova's (noted at its line)"},
};


// Row N is the code N: the usage text and host/README.md's table read them in that order.
static_assert([] {
    int expected = 0;
    for (const ExitCodeRow& row : kExitCodeRows) {
        if (ExitStatus(row.code) != expected++) {
            return false;
        }
    }
    return true;
}());

}  // namespace hostbase
