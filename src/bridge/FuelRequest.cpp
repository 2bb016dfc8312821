#include "bridge/FuelRequest.h"

#include <cstdarg>
#include <cstring>
#include <utility>

#include "bridge/ConsoleCall.h"
#include "bridge/detail/GameModule.h"
#include "bridge/detail/RequestText.h"
#include "diag/CallbackGuard.h"
#include "diag/Log.h"
#include "game/Services.h"
#include "settings/Settings.h"
#include "starmap/FuelReadout.h"
#include "starmap/MenuTracking.h"
#include "starmap/MovieVariable.h"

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
constexpr const char* kReplyFunction = "OnRequestedCallback";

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

bool Install_Command_KestrovaPapyrusCallback()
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
        command->executeFunction = &Execute_KestrovaRequestCallback;
        command->params = KestrovaRequestCallbackParams;
        diag::info("Install_Command_KestrovaPapyrusCallback: info: KestrovaRequestCallback command registered.");
        return true;
    }

    diag::error("Install_Command_KestrovaPapyrusCallback: error: KestrovaRequestCallback command couldn't be registered.");
    PrintToConsoleWithoutArguments(
        "ERROR: Install_Command_KestrovaPapyrusCallback command 'KestrovaRequestCallback' couldn't be registered. This command will not work.");
    return false;
}

std::string GetAddressAsHex(std::uint64_t a_address)
{
    if (a_address == 0) {
        return {};
    }
    return detail::GetAddressAsHex(a_address, detail::GameModuleBase());
}

bool Execute_KestrovaRequestCallback(const RE::Script::SCRIPT_PARAMETER*,
                                     const RE::Script::ParsedParameters* a_parsed, void*, void*,
                                     void*, void*, double*, std::uint32_t*) noexcept
{
    return diag::GuardCallback("Execute_KestrovaRequestCallback", false, [a_parsed] {
        detail::RequestParameter parameter = detail::ReadRequestParameter(a_parsed);
        if (parameter.WasCut()) {
            diag::warn("Execute_KestrovaRequestCallback: warning: parameter of {} bytes cut to its first {} bytes.",
                       parameter.declaredLength, detail::kRequestParameterCapacity);
        }
        return KestrovaRequestedCallback(std::move(parameter.text));
    });
}

bool KestrovaRequestedCallback(std::string a_parameter)
{
    if (a_parameter.size() < 2) {
        diag::error("KestrovaPapyrusCallback   ->   CommandParameter is too short.");
        return false;
    }
    diag::info("KestrovaPapyrusCallback   ->   {}", a_parameter);

    const std::string lowered = detail::ToLowerAscii(a_parameter);
    const char* variablePath = nullptr;
    if (detail::EqualsAsCString(lowered, "fuelconsumption")) {
        diag::info("KestrovaPapyrusCallback   ->   detected parameter = 'fuelconsumption'");
        variablePath = kFuelAmountPath;
    } else if (detail::EqualsAsCString(lowered, "maxfuelrange")) {
        diag::info("KestrovaPapyrusCallback   ->   detected parameter = 'maxfuelrange'");
        variablePath = kFuelDataPath;
    }

    std::string value;
    if (variablePath != nullptr) {
        std::string text = GetAS3VariableAsString(kStarMapMenuName, variablePath);
        value = text.empty() ? std::string("-1") : ExtractFloatFromString(std::move(text));
    }

    // The reply names only the value: the script knows which reading it asked for.
    const std::string reply = ComposeCgfLine(PluginSettings.sScriptName.Get(), kReplyFunction,
                                             value.empty() ? std::string_view("-1") : value);
    diag::info("KestrovaRequestedCallback   -->    Executing console command = {}", reply);
    // Runs while the game is still executing the request command, as the game allows.
    ExecuteConsoleCommand(reply.c_str());
    return true;
}

}  // namespace kestrova
