#pragma once
// The host's set-up before the scenario runs: the working folder and the input files checked
// before anything is written, the platform stub, the address library, and the options the loader
// gets. Each step that fails tells its one "host: error: " line (or the input's "FILE:LINE:
// error: " line) on standard error and hands back the exit code the run ends with; nothing when it
// went through. They run on the main thread before any plug-in is loaded, but for the settings
// file's report, made once the plug-ins have loaded. Windows only.

#include <cstddef>
#include <optional>
#include <string>

#include "hostapp/Scenario.h"
#include "hostbase/ExitCode.h"
#include "hostgame/AddressLibrary.h"
#include "hostreceiver/ReceiverCheck.h"
#include "hostsfse/ScriptExtender.h"

namespace hostapp {

// What the run starts with once its inputs have been read.
struct HostInputs {
    bool fromFile = false;     // the scenario is a file, parsed whole into scenario.lines
    std::string scenarioName;  // as the scenario's errors name it: its file, "-" or "stdin"
    ParsedScenario scenario;   // empty unless fromFile
    // With --receiver: the script, checked against the settings the run starts with.
    std::optional<hostreceiver::ReceiverCheck> receiver;
};

// Refuses a working folder that is a checkout, then reads and parses the scenario file and the
// receiver script and looks at the --plugin DLL, in that order, writing nothing; fills a_inputs.
std::optional<hostbase::ExitCode> ReadHostInputs(const HostOptions& a_options, HostInputs& a_inputs);

// Without --store, loads the stub steam_api64.dll that marks the Steam build.
std::optional<hostbase::ExitCode> LoadPlatformStub(const HostOptions& a_options);

// Writes the address library for a_version into the working folder's Data folder and says where,
// or with --keep-address-library says which file the plug-ins read instead.
std::optional<hostbase::ExitCode> PlaceAddressLibrary(const HostOptions& a_options,
                                                      const hostgame::GameVersion& a_version);

// The loader's options from the host's: the --plugin DLL, the refusals asked for, the interface
// version, and a_version as the running game's.
hostsfse::LoaderOptions LoaderOptionsFor(const HostOptions& a_options, const hostgame::GameVersion& a_version);

// Tells each line of Kestrova.ini that Kestrova will not read as an error at its line; nothing
// without the file. Returns how many. Made after each load, on the file as the plug-ins found it
// (one a plug-in makes holds only its own keys). Any thread.
std::size_t ReportSettingsFile();

}  // namespace hostapp
