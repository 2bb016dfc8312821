#pragma once
// The stand-in host's run: set-up from the options, then the scenario or the interactive prompt.

#include "hostapp/Scenario.h"

namespace hostapp {

// Exit codes: 0 done; 1 the host could not set itself up (no stub DLL, no address library
// written, unreadable receiver script); 2 a malformed command line or scenario.
inline constexpr int kExitDone = 0;
inline constexpr int kExitSetUpFailed = 1;
inline constexpr int kExitBadScenario = 2;

int RunHost(const HostOptions& a_options);

}  // namespace hostapp
