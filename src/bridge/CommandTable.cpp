#include "bridge/CommandTable.h"

#include <cstdarg>
#include <cstring>

#include "bridge/detail/RequestText.h"
#include "diag/Log.h"

namespace kestrova {

// The game keeps the pointers written into its table for the rest of the process: every text and
// table written there is static.
RE::Script::SCRIPT_PARAMETER KestrovaRequestCallbackParams[1] = {
    {"menu_var_script_func", 0, 1},
};

namespace detail {
namespace {

constexpr const char* kCommandName = "KestrovaRequestCallback";
constexpr const char* kEmptyText = "";
constexpr const char* kTakenOverCommand = "SetSubgraphToDebug";
constexpr std::uint32_t kCommandNumberBound = 0x1245;

// The game's print takes a va_list, and a variadic function called with no extra arguments is the
// portable way to make an empty one.
void PrintWithoutArguments(game::signatures::PrintToConsole a_print, void* a_consoleOutput, const char* a_format, ...)
{
    std::va_list arguments;
    va_start(arguments, a_format);
    a_print(a_consoleOutput, a_format, arguments);
    va_end(arguments);
}

}  // namespace

std::string GetAddressAsHex(GameModule& a_module, std::uint64_t a_address)
{
    if (a_address == 0) {
        return {};
    }
    return GetAddressAsHex(a_address, a_module.Base());
}

RE::Script::SCRIPT_FUNCTION* CommandTable::FirstCommand()
{
    RE::Script::SCRIPT_FUNCTION* const firstCommand =
        m_firstCommand.Get([this] { return m_services.ConsoleCommandTableAddress(); });
    if (firstCommand == nullptr) {
        diag::Error("GetFirstConsoleCommand: error: found command is nullptr.");
        return nullptr;
    }
    diag::Info("GetFirstConsoleCommand: info: found first console command at address = {}",
               GetAddressAsHex(m_module, reinterpret_cast<std::uintptr_t>(firstCommand)));
    return firstCommand;
}

bool CommandTable::TakeOverRequestCommand(RE::Script::ExecuteHandler a_handler)
{
    RE::Script::SCRIPT_FUNCTION* command = FirstCommand();
    if (command == nullptr) {
        diag::Error("Install_Command_KestrovaPapyrusCallback: error: firstCommand is nullptr.");
        return false;
    }

    // The table has no length of its own: the record numbers bound the scan.
    for (; command->output < kCommandNumberBound; ++command) {
        if (command->functionName == nullptr ||
            std::strcmp(command->functionName, kTakenOverCommand) != 0) {
            continue;
        }
        command->functionName = kCommandName;
        command->shortName = kEmptyText;
        command->helpString = kEmptyText;
        command->referenceFunction = 0;
        command->paramCount = 1;
        command->executeFunction = a_handler;
        command->params = KestrovaRequestCallbackParams;
        diag::Info("Install_Command_KestrovaPapyrusCallback: info: KestrovaRequestCallback command registered.");
        return true;
    }

    diag::Error("Install_Command_KestrovaPapyrusCallback: error: KestrovaRequestCallback command couldn't be registered.");
    Print("ERROR: Install_Command_KestrovaPapyrusCallback command 'KestrovaRequestCallback' couldn't be registered. This command will not work.");
    return false;
}

void CommandTable::Print(const char* a_text)
{
    // The output global's address is kept once resolved; the object is read at each print.
    void** const consoleOutputAddress =
        m_consoleOutputAddress.Get([this] { return m_services.ConsoleOutputObjectAddress(); });
    PrintWithoutArguments(m_services.ConsolePrintFunction(), *consoleOutputAddress, a_text);
}

}  // namespace detail
}  // namespace kestrova
