#include "bridge/CommandTable.h"

#include <cstdarg>
#include <cstring>

#include "bridge/detail/GameModule.h"
#include "bridge/detail/RequestText.h"
#include "diag/Log.h"
#include "game/Services.h"

namespace kestrova {

// The game keeps the pointers written into its table for the rest of the process: every text and
// table written there is static.
RE::Script::SCRIPT_PARAMETER KestrovaRequestCallbackParams[1] = {
    {"menu_var_script_func", 0, 1},
};

namespace {

constexpr const char* kCommandName = "KestrovaRequestCallback";
constexpr const char* kEmptyText = "";
constexpr const char* kTakenOverCommand = "SetSubgraphToDebug";
constexpr std::uint32_t kCommandNumberBound = 0x1245;

// PrintToConsole with an empty argument list: the game takes a va_list, and a variadic function
// called with no extra arguments is the portable way to make an empty one.
void PrintToConsoleWithoutArguments(const char* a_format, ...)
{
    // The output global's address is kept once resolved; the object is read at each print.
    static void** const consoleOutputAddress = game::ConsoleOutputObjectAddress();
    const auto print = game::ConsolePrintFunction();
    std::va_list arguments;
    va_start(arguments, a_format);
    print(*consoleOutputAddress, a_format, arguments);
    va_end(arguments);
}

}  // namespace

RE::Script::SCRIPT_FUNCTION* GetFirstConsoleCommand()
{
    // Resolved once; the magic static makes concurrent first calls wait for that one resolution.
    static RE::Script::SCRIPT_FUNCTION* const firstCommand = game::ConsoleCommandTableAddress();
    if (firstCommand == nullptr) {
        diag::error("GetFirstConsoleCommand: error: found command is nullptr.");
        return nullptr;
    }
    diag::info("GetFirstConsoleCommand: info: found first console command at address = {}",
               GetAddressAsHex(reinterpret_cast<std::uintptr_t>(firstCommand)));
    return firstCommand;
}

namespace detail {

bool TakeOverRequestCommand(RE::Script::ExecuteHandler a_handler)
{
    RE::Script::SCRIPT_FUNCTION* command = GetFirstConsoleCommand();
    if (command == nullptr) {
        diag::error("Install_Command_KestrovaPapyrusCallback: error: firstCommand is nullptr.");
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
        diag::info("Install_Command_KestrovaPapyrusCallback: info: KestrovaRequestCallback command registered.");
        return true;
    }

    diag::error("Install_Command_KestrovaPapyrusCallback: error: KestrovaRequestCallback command couldn't be registered.");
    PrintToConsoleWithoutArguments(
        "ERROR: Install_Command_KestrovaPapyrusCallback command 'KestrovaRequestCallback' couldn't be registered. This command will not work.");
    return false;
}

}  // namespace detail

std::string GetAddressAsHex(std::uint64_t a_address)
{
    if (a_address == 0) {
        return {};
    }
    return detail::GetAddressAsHex(a_address, detail::GameModuleBase());
}

}  // namespace kestrova
