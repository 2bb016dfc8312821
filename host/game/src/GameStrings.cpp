/*
 * Fills and clears the string handles plug-ins hold. Making points a handle at pool text and
 * raises the world's gameStrings counter; releasing empties the handle and lowers it, so the
 * counter shows how many are outstanding.
 */
#include "GameStrings.h"

#include <string>

#include "Door.h"
#include "StringPool.h"
#include "Values.h"

namespace hostgame::detail {

RE::GameString* MakeGameStringService(RE::GameString* a_string, const char* a_text, std::uint32_t) noexcept
{
    // The handle is also the fallback, so without a world the caller gets its own pointer back,
    // unfilled.
    return Door("MakeGameString called", a_string, [&](Inside& a_inside) KESTROVA_REQUIRES(a_inside) {
        if (!a_string) {
            a_inside.Complain("MakeGameString: null string handle");
            return a_string;
        }
        // Only complained of: the handle is still overwritten and counted.
        if (a_string->data) {
            a_inside.Complain("MakeGameString: the handle was not zeroed (it still names \"" +
                              std::string(a_string->data) + "\")");
        }
        a_string->data = PoolText(a_text ? a_text : "");
        ++a_inside.Values().counters.gameStrings;
        return a_string;
    });
}

void ReleaseGameStringService(RE::GameString* a_string) noexcept
{
    Door("ReleaseGameString called", [&](Inside& a_inside) KESTROVA_REQUIRES(a_inside) {
        if (!a_string) {
            a_inside.Complain("ReleaseGameString: null string handle");
            return;
        }
        if (!a_string->data) {
            return;
        }
        if (!IsPoolText(a_string->data)) {
            a_inside.Complain("ReleaseGameString: the handle names no text of the game's pool");
            return;
        }
        // Emptying the handle makes a second release return early, so it is counted once.
        a_string->data = nullptr;
        --a_inside.Values().counters.gameStrings;
    });
}

}  // namespace hostgame::detail
