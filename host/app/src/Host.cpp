/*
 * Carries one run from its options to an exit code. Inputs are checked first, then the platform
 * stub, the world and the address library are set up, and the loader and interpreter built on that
 * world take the scenario. A set-up step that fails ends the run at once with its own code, so
 * later steps can rely on the earlier ones.
 */
#include "Host.h"

#include <fcntl.h>
#include <io.h>

#include <cstddef>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "HostSetUp.h"
#include "HostSystem.h"
#include "Interpreter.h"
#include "Output.h"
#include "ScenarioRun.h"
#include "StrictVerdict.h"
#include "hostgame/AddressLibrary.h"
#include "hostgame/World.h"
#include "hostsfse/ScriptExtender.h"

namespace hostapp {

using hostbase::ExitCode;

ExitCode RunHost(const HostOptions& a_options)
{
    // Binary mode stops the C runtime from turning each \n into \r\n, so the streams carry exactly
    // the bytes written.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);

    if (a_options.strict && !a_options.receiver) {
        Err("host: error: --strict needs --receiver FILE.psc: it fails the run on calls that do not fit that script");
        return ExitCode::kBadScenario;
    }
    // Nothing is written before the folder and every input file have been looked at.
    HostInputs inputs;
    if (const auto ended = ReadHostInputs(a_options, inputs)) {
        return *ended;
    }
    if (const auto ended = LoadPlatformStub(a_options)) {
        return *ended;
    }
    const auto version = hostgame::ReadExecutableVersion();
    if (!version) {
        Err("host: error: Starfield.exe has no readable product version");
        return ExitCode::kSetUpFailed;
    }
    hostgame::World& world = hostgame::CreateWorld(
        {.noUi = a_options.noUi, .noSetSubgraphToDebug = a_options.noSetSubgraphToDebug, .keepMenus = a_options.keepMenus});
    if (const auto ended = PlaceAddressLibrary(a_options, *version)) {
        return *ended;
    }

    const auto toStandardError = [](std::string_view a_line) { Err(std::string(a_line)); };
    hostsfse::ScriptExtender loader(LoaderOptionsFor(a_options, *version), world, toStandardError, toStandardError);
    std::size_t settingsErrors = 0;
    // The callback holds a reference to the local count and adds to it at each call; the total is
    // read only after the scenario has ended.
    loader.OnLoaded([&settingsErrors] { settingsErrors += ReportSettingsFile(); });

    Interpreter interpreter(world, loader, std::move(inputs.receiver));
    interpreter.SetScenarioName(inputs.scenarioName);
    // After the line that says where the game folder is, before any plug-in runs.
    interpreter.ReportReceiverScript();
    // A scenario of "-" also reads standard input, but counts as given, so it is not interactive
    // even at a console.
    const bool interactive = !a_options.scenario && StandardInputIsConsole();
    const ExitCode status = inputs.fromFile
                                ? RunScenario(inputs.scenario.lines, inputs.scenarioName, interpreter, world)
                                : RunInput(std::cin, inputs.scenarioName, interpreter, world, interactive);
    interpreter.ReportRepeats();
    // Outstanding counters add a line to the output but leave the exit code as it is.
    if (status == ExitCode::kDone && world.GetCounters().AnyOutstanding()) {
        Out(LeaksLine(world.GetCounters()));
    }
    // The verdict can replace only kDone; a run that ended otherwise keeps its own code.
    if (status == ExitCode::kDone && a_options.strict) {
        return StrictVerdict(loader, world.RefusedConsoleLines(), interpreter.Slips(),
                             {interpreter.ScriptFunctionErrors(), interpreter.ScriptNameErrors(),
                              interpreter.ReceiverFailures(), settingsErrors});
    }
    return status;
}

}  // namespace hostapp
