/*
 * Answers a fuel question that arrives as a console command by running a second console command,
 * which calls the receiver script. Installing puts the handler into the game's command table; from
 * then on the handler copies the word out of the parsed block, inside the exception guard, and
 * passes it on. The word picks a star map variable path, the text read there goes through the
 * float extraction, and the reply line carries the result, or -1 when there is none.
 */
#include "bridge/FuelRequest.h"

#include <utility>

#include "bridge/CommandTable.h"
#include "bridge/ConsoleCall.h"
#include "bridge/detail/RequestText.h"
#include "diag/CallbackGuard.h"
#include "diag/Log.h"
#include "settings/Settings.h"
#include "starmap/FuelReadout.h"
#include "starmap/MenuTracking.h"
#include "starmap/MovieVariable.h"

namespace kestrova {
namespace {

constexpr const char* kReplyFunction = "OnRequestedCallback";

}  // namespace

bool Install_Command_KestrovaPapyrusCallback()
{
    return detail::GameCommandTable().TakeOverRequestCommand(&Execute_KestrovaRequestCallback);
}

bool Execute_KestrovaRequestCallback(const RE::Script::SCRIPT_PARAMETER*,
                                     const RE::Script::ParsedParameters* a_parsed, void*, void*,
                                     void*, void*, double*, std::uint32_t*) noexcept
{
    return diag::GuardCallback("Execute_KestrovaRequestCallback", false, [a_parsed] {
        detail::RequestParameter parameter = detail::ReadRequestParameter(a_parsed);
        if (parameter.WasCut()) {
            diag::Warn("Execute_KestrovaRequestCallback: warning: parameter of {} bytes cut to its first {} bytes.",
                       parameter.declaredLength, detail::kRequestParameterCapacity);
        }
        return KestrovaRequestedCallback(std::move(parameter.text));
    });
}

bool KestrovaRequestedCallback(std::string a_parameter)
{
    // A null parsed block ends here too, as empty text. No reply line is run in this case, unlike
    // for an unknown longer word.
    if (a_parameter.size() < 2) {
        diag::Error("KestrovaPapyrusCallback   ->   CommandParameter is too short.");
        return false;
    }
    diag::Info("KestrovaPapyrusCallback   ->   {}", a_parameter);

    const std::string lowered = detail::ToLowerAscii(a_parameter);
    // Stays null for an unknown word: nothing is read, value stays empty, and the script still
    // gets a reply of -1.
    const char* variablePath = nullptr;
    if (detail::EqualsAsCString(lowered, "fuelconsumption")) {
        diag::Info("KestrovaPapyrusCallback   ->   detected parameter = 'fuelconsumption'");
        variablePath = kFuelAmountPath;
    } else if (detail::EqualsAsCString(lowered, "maxfuelrange")) {
        diag::Info("KestrovaPapyrusCallback   ->   detected parameter = 'maxfuelrange'");
        variablePath = kFuelDataPath;
    }

    std::string value;
    if (variablePath != nullptr) {
        std::string text = GetAS3VariableAsString(kStarMapMenuName, variablePath);
        // Empty text becomes -1 here without reaching the extraction; an empty result of the
        // extraction becomes -1 in the reply below.
        value = text.empty() ? std::string("-1") : ExtractFloatFromString(std::move(text));
    }

    // The reply names only the value: the script knows which reading it asked for.
    const std::string reply = ComposeCgfLine(PluginSettings.sScriptName.Get(), kReplyFunction,
                                             value.empty() ? std::string_view("-1") : value);
    diag::Info("KestrovaRequestedCallback   -->    Executing console command = {}", reply);
    // Runs while the game is still executing the request command, as the game allows.
    ExecuteConsoleCommand(reply.c_str());
    return true;
}

}  // namespace kestrova
