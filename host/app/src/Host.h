#pragma once
// The stand-in host's run: set-up from the options, then the scenario or the interactive prompt.

#include "hostapp/Scenario.h"

namespace hostapp {

// Exit codes: 0 done; 1 the host could not set itself up (no stub DLL, no address library
// written, unreadable receiver script); 2 a malformed command line or scenario; 3 a plug-in
// called a game object through a vtable slot it does not have (the scenario stops there); 4 with
// --strict, the scenario ran to its end but a call did not fit the receiver script; 5 the DLL of
// --plugin could not be opened or loaded (the scenario stops at its load).
inline constexpr int kExitDone = 0;
inline constexpr int kExitSetUpFailed = 1;
inline constexpr int kExitBadScenario = 2;
inline constexpr int kExitBrokenCall = 3;
inline constexpr int kExitReceiverMismatch = 4;
inline constexpr int kExitPluginUnloadable = 5;

int RunHost(const HostOptions& a_options);

}  // namespace hostapp
