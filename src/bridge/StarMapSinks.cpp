/*
 * Sends the fuel meter's text to the receiver script for one star map event.
 */
#include "bridge/StarMapSinks.h"

#include <string>
#include <utility>

#include "bridge/ConsoleCall.h"
#include "diag/CallbackGuard.h"
#include "starmap/FuelReadout.h"

namespace kestrova::detail {

void ForwardStarMapEvent(const char* a_callbackName, const char* a_papyrusFunction,
                         const std::atomic<bool>& a_setting) noexcept
{
    diag::GuardCallback(a_callbackName, [&] {
        // Sampled before the readings are taken, so a setting changed meanwhile does not affect
        // this event.
        const bool enabled = a_setting.load();
        std::string payload = GetFuelMeterString();
        kestrova::PapyrusCallbackEx(a_papyrusFunction, std::move(payload), enabled);
    });
}

}  // namespace kestrova::detail
