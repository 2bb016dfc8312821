#pragma once
// The faults the game can be told to raise inside a plug-in's call (World::SetFault, the scenario
// command "fault"). Needs no operating system.

#include <cstdint>

namespace hostgame {

// Where the game raises it.
enum class FaultSite : std::uint8_t {
    kGetVariable,   // "getvariable": the movie root's GetVariable, before it fills the value
    kReleaseValue,  // "release": a value's release (ObjectInterface::ReleaseValue), once the movie took it back
};

// What it raises.
enum class FaultKind : std::uint8_t {
    kNone,               // "off"
    kAccessViolation,    // "av": a read of an inaccessible page (not a freed menu's)
    kMicrosoftCxxThrow,  // "cxx": a throw of Microsoft's C++ runtime (RaiseException 0xE06D7363)
};

// The exception codes of those faults, which a game frame above a plug-in may catch.
inline constexpr std::uint32_t kAccessViolationCode = 0xC0000005;
inline constexpr std::uint32_t kMicrosoftCxxThrowCode = 0xE06D7363;

}  // namespace hostgame
