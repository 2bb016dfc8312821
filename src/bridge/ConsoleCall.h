#pragma once
// Calls into the receiver script through the game's console command CGF.

#include <string>
#include <string_view>

namespace kestrova {

// `CGF "<script>.<function>" <arguments>`, byte for byte, nothing escaped. Needs no game.
std::string ComposeCgfLine(std::string_view a_script, std::string_view a_function,
                           std::string_view a_arguments);

// Runs `CGF "<sScriptName>.<a_function>" <a_arguments>` when the script name, the function name
// and the arguments are not empty and a_enabled is true; logs the line first. True when run.
bool PapyrusCallbackEx(std::string a_function, std::string a_arguments, bool a_enabled);

// Hands one NUL-terminated console line to the game, which runs it at once. The console object's
// address is resolved once; the function at each call.
void ExecuteConsoleCommand(const char* a_command);

}  // namespace kestrova
