#include "bridge/ConsoleCall.h"

#include <atomic>
#include <utility>

#include "diag/Log.h"
#include "settings/Settings.h"

namespace kestrova {
namespace detail {
namespace {

// Set by start-up before anything can run a line; read by every line.
std::atomic<ConsoleLine*> g_pluginConsoleLine{nullptr};

}  // namespace

void ConsoleLine::Execute(const char* a_command)
{
    if (a_command == nullptr) {
        return;
    }
    void** const consoleObjectAddress = m_consoleObjectAddress.Get([this] { return m_services.ConsoleObjectAddress(); });
    const auto execute = m_services.ConsoleExecuteFunction();
    execute(*consoleObjectAddress, a_command);
}

bool PapyrusCallbackEx(ConsoleLine& a_console, std::string a_function, std::string a_arguments, bool a_enabled)
{
    // Read at every call: a reload after a save applies to the very next call.
    const std::string script = PluginSettings.sScriptName.Get();
    if (script.empty() || a_function.empty() || a_arguments.empty() || !a_enabled) {
        return false;
    }

    const std::string command = ComposeCgfLine(script, a_function, a_arguments);
    diag::Info("PapyrusCallbackEx   -->    Executing console command = {}", command);
    a_console.Execute(command.c_str());
    return true;
}

ConsoleLine& PluginConsoleLine() noexcept
{
    return *g_pluginConsoleLine.load();
}

ConsoleLine* UseConsoleLine(ConsoleLine* a_line) noexcept
{
    return g_pluginConsoleLine.exchange(a_line);
}

}  // namespace detail

bool PapyrusCallbackEx(std::string a_function, std::string a_arguments, bool a_enabled)
{
    return detail::PapyrusCallbackEx(detail::PluginConsoleLine(), std::move(a_function), std::move(a_arguments),
                                     a_enabled);
}

void ExecuteConsoleCommand(const char* a_command)
{
    detail::PluginConsoleLine().Execute(a_command);
}

}  // namespace kestrova
