#pragma once
// The stand-in host's run: set-up from the options, then the scenario or the interactive prompt.

#include "hostapp/Scenario.h"
#include "hostbase/ExitCode.h"

namespace hostapp {

// Runs the host: set-up from a_options, then the scenario or the interactive prompt. The exit
// code says how it ended (hostbase/ExitCode.h).
hostbase::ExitCode RunHost(const HostOptions& a_options);

}  // namespace hostapp
