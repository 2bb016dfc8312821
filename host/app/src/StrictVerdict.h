#pragma once
// The --strict verdict, given once the scenario has run to its end.

#include <cstddef>

#include "hostbase/ExitCode.h"
#include "hostgame/Records.h"
#include "hostsfse/ScriptExtender.h"

namespace hostapp {

// The receiver check's failures that --strict counts: of the script, of its calls, and of the
// Kestrova.ini it was checked by.
struct ReceiverCounts {
    std::size_t functions = 0;  // functions Kestrova calls that the script lacks or declares otherwise
    std::size_t names = 0;      // its ScriptName against its file's name and sScriptName
    std::size_t calls = 0;      // calls that do not fit it
    std::size_t settings = 0;   // lines of Kestrova.ini that Kestrova does not read
};

// kDone when a plug-in ran, every scenario line reached Kestrova (a_slips is 0), the console
// refused nothing and a_receiver counts no failure. Otherwise one "host: error: --strict: " line
// on standard error for each failure, and the exit code of the first in the order of their causes:
// a skipped --plugin is why nothing loaded, nothing loaded is why events reach nothing, and
// nothing loaded or a refused line is why calls are missing. Called on the main thread once the
// scenario has ended.
hostbase::ExitCode StrictVerdict(const hostsfse::ScriptExtender& a_loader, const hostgame::ConsoleRefusals& a_refusals,
                                 std::size_t a_slips, const ReceiverCounts& a_receiver);

}  // namespace hostapp
