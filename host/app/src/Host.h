#pragma once
// The stand-in host's run: set-up from the options, then the scenario or the interactive prompt.

#include "hostapp/Scenario.h"
#include "hostgame/World.h"

namespace hostapp {

// Exit codes: 0 done; 1 the host could not set itself up (no stub DLL, no address library
// written, a receiver script that is not Papyrus, a working folder that is a checkout); 2 a
// malformed command line or scenario; 3 a plug-in called a game object through a vtable slot it
// does not have (the scenario stops there); 4 a plug-in used a freed menu or one of its values; 5
// with --strict, the scenario ran to its end but a call did not fit the receiver script, or the
// script lacks or declares otherwise a function Kestrova calls; 6 the DLL of --plugin could not be
// loaded (the scenario stops at its load); 7, 8, 9 with --strict, the scenario ran to its end but
// no plug-in was loaded, the --plugin DLL was skipped, or the console refused a line; 10 an input
// file (the scenario, the receiver script, the --plugin DLL) cannot be read, found before anything
// is written. Of the --strict failures, the first of 8, 7, 9, 5 that applies is the exit code.
inline constexpr int kExitDone = 0;
inline constexpr int kExitSetUpFailed = 1;
inline constexpr int kExitBadScenario = 2;
inline constexpr int kExitBrokenCall = 3;
// 4: a plug-in used a menu's object, movie or root, or a value its movie handed out, after the game
// freed it; the game's side reports it and ends the process at once (hostgame::kFreedMenuExitCode).
inline constexpr int kExitFreedMenu = hostgame::kFreedMenuExitCode;
inline constexpr int kExitReceiverMismatch = 5;
inline constexpr int kExitPluginUnloadable = 6;
inline constexpr int kExitNoPluginLoaded = 7;
inline constexpr int kExitPluginSkipped = 8;
inline constexpr int kExitConsoleRefused = 9;
inline constexpr int kExitUnreadableInput = 10;

int RunHost(const HostOptions& a_options);

}  // namespace hostapp
