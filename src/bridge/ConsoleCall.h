#pragma once
// Calls into the receiver script through the game's console command CGF, and the console line that
// hands finished lines to the game.

#include <string>
#include <string_view>

#include "bridge/detail/ResolvedOnce.h"
#include "game/Services.h"

namespace kestrova {

// `CGF "<script>.<function>" <arguments>`, byte for byte, nothing escaped. Needs no game.
std::string ComposeCgfLine(std::string_view a_script, std::string_view a_function,
                           std::string_view a_arguments);

// Runs `CGF "<sScriptName>.<a_function>" <a_arguments>` on the plug-in's console line when the
// script name, the function name and the arguments are not empty and a_enabled is true; logs the
// line first. True when run.
bool PapyrusCallbackEx(std::string a_function, std::string a_arguments, bool a_enabled);

// Hands one NUL-terminated console line to the game through the plug-in's console line.
void ExecuteConsoleCommand(const char* a_command);

namespace detail {

// The console line on a_services (which must outlive it): the one place where a finished command
// text is handed to the game.
class ConsoleLine {
public:
    explicit ConsoleLine(game::ConsoleServices& a_services) noexcept : m_services(a_services) {}
    ConsoleLine(const ConsoleLine&) = delete;
    ConsoleLine& operator=(const ConsoleLine&) = delete;

    // Hands a_command to the game, which runs it at once; nothing for null. The console object's
    // global is resolved on the first line, once, however many threads send first lines together;
    // the object held there is read at every line (the game may replace it), the function
    // resolved at every line. Any thread.
    void Execute(const char* a_command);

private:
    game::ConsoleServices& m_services;
    ResolvedOnce<void**> m_consoleObjectAddress;
};

// PapyrusCallbackEx, running its line on a_console.
bool PapyrusCallbackEx(ConsoleLine& a_console, std::string a_function, std::string a_arguments, bool a_enabled);

// The plug-in's console line, which the named functions above, the star map sinks and the request
// command use. Only once one is in place: start-up puts the game's there (HandleOnPostDataLoad,
// before it registers a sink or installs the command), a test program its own. Any thread.
ConsoleLine& PluginConsoleLine() noexcept;

// Puts a_line (which must outlive its use; null: none) in place as the plug-in's console line and
// returns the one before. Any thread.
ConsoleLine* UseConsoleLine(ConsoleLine* a_line) noexcept;

// The console line on the game's console services: one object, never destroyed. Windows build only.
ConsoleLine& GameConsoleLine() noexcept;

}  // namespace detail
}  // namespace kestrova
