#pragma once
// The stand-in host's run: set-up from the options, then the scenario or the interactive prompt.

#include "hostapp/Scenario.h"
#include "hostbase/ExitCode.h"

namespace hostapp {

// Runs the host once, on the main thread: set-up from a_options (HostSetUp.h), then the scenario
// or the interactive prompt (ScenarioRun.h), then with --strict its verdict (StrictVerdict.h).
// The exit code says how it ended (hostbase/ExitCode.h).
hostbase::ExitCode RunHost(const HostOptions& a_options);

}  // namespace hostapp
