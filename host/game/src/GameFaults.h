#pragma once
// The faults a scenario switches on: the world's part that says which service raises what, and
// the raise itself.

#include <cstdint>

#include "hostgame/Faults.h"

namespace hostgame::detail {

// What each site raises now (World::SetFault). Reached through the door.
struct FaultSwitches {
    FaultKind getVariable = FaultKind::kNone;
    FaultKind releaseValue = FaultKind::kNone;

    [[nodiscard]] FaultKind& At(FaultSite a_site) noexcept
    {
        return a_site == FaultSite::kGetVariable ? getVariable : releaseValue;
    }
};

// Raises a_kind on this thread (nothing for kNone), for the catching frame above the plug-in
// (hostgame/CatchingFrame.h) to catch. A service calls it after it has left the door: the unwind
// runs no destructor, so no lock or guard of the game's may be held across it. Returns only for
// kNone.
void RaiseGameFault(FaultKind a_kind) noexcept;

}  // namespace hostgame::detail
