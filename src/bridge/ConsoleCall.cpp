#include "bridge/ConsoleCall.h"

#include "diag/Log.h"
#include "game/Services.h"
#include "settings/Settings.h"

namespace kestrova {

bool PapyrusCallbackEx(std::string a_function, std::string a_arguments, bool a_enabled)
{
    // Read at every call: a reload after a save applies to the very next call.
    const std::string script = PluginSettings.sScriptName.Get();
    if (script.empty() || a_function.empty() || a_arguments.empty() || !a_enabled) {
        return false;
    }

    const std::string command = ComposeCgfLine(script, a_function, a_arguments);
    diag::info("PapyrusCallbackEx   -->    Executing console command = {}", command);
    ExecuteConsoleCommand(command.c_str());
    return true;
}

void ExecuteConsoleCommand(const char* a_command)
{
    if (a_command == nullptr) {
        return;
    }
    // The console global's address is resolved once; the magic static makes concurrent first
    // calls wait for that one resolution. The object stored there is read anew at every call.
    static void** const consoleObjectAddress = game::ConsoleObjectAddress();
    const auto execute = game::ConsoleExecuteFunction();
    execute(*consoleObjectAddress, a_command);
}

}  // namespace kestrova
