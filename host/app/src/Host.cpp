#include "Host.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "HostSystem.h"
#include "Interpreter.h"
#include "Output.h"
#include "hostgame/AddressLibrary.h"
#include "hostgame/World.h"
#include "hostreceiver/ReceiverScript.h"
#include "hostsfse/ScriptExtender.h"
#include "hostsfse/SystemError.h"

namespace hostapp {
namespace {

using hostbase::ExitCode;

// A line that begins with Ctrl-D or Ctrl-Z ends the input: Wine's console hands both over as
// bytes instead of ending the stream.
bool EndsInput(std::string_view a_line) noexcept
{
    return !a_line.empty() && (a_line.front() == '\x04' || a_line.front() == '\x1A');
}

// Runs the lines of a_input; stops at the first bad line unless a_interactive. The lines of a
// together block are gathered up to its end and run as one.
ExitCode RunLines(std::istream& a_input, const std::string& a_name, Interpreter& a_interpreter,
                  const hostgame::World& a_world, bool a_interactive)
{
    std::string text;
    std::size_t number = 0;
    std::optional<ScenarioLine> block;  // a together block being gathered
    while (true) {
        if (a_interactive) {
            std::fputs(block ? "together> " : "starfield> ", stdout);
            std::fflush(stdout);
        }
        if (!std::getline(a_input, text)) {
            break;
        }
        ++number;
        // Editors on Windows may begin a UTF-8 file with a byte-order mark.
        if (number == 1 && text.starts_with("\xEF\xBB\xBF")) {
            text.erase(0, 3);
        }
        if (EndsInput(text) || (a_interactive && !block && (text == "exit" || text == "exit\r"))) {
            break;
        }
        ParsedLine parsed = ParseScenarioLine(text);
        std::optional<Failure> failure;
        if (!parsed.error.empty()) {
            failure = Failure{parsed.error, number};
        }
        std::optional<ScenarioLine> ready;
        if (!failure && parsed.command) {
            ScenarioLine line{std::move(*parsed.command), number};
            const bool opens = std::holds_alternative<TogetherCommand>(line.command);
            if (block) {
                auto& together = std::get<TogetherCommand>(block->command);
                if (std::holds_alternative<EndCommand>(line.command)) {
                    if (together.body.empty()) {
                        failure = Failure{"together: the block has no lines", number};
                    } else {
                        ready = std::move(block);
                    }
                    block.reset();
                } else if (opens) {
                    failure = Failure{"together: a block cannot hold another", number};
                    block.reset();
                } else {
                    together.body.push_back(std::move(line));
                }
            } else if (opens) {
                block = std::move(line);
            } else {
                ready = std::move(line);
            }
        }
        const std::uint64_t brokenBefore = a_world.BrokenCalls();
        if (!failure && ready) {
            failure = a_interpreter.Run(*ready);
        }
        if (a_world.BrokenCalls() != brokenBefore) {
            // The plug-in and the game disagree on a class layout: what follows would be garbage.
            Err(a_name + ":" + std::to_string(number) +
                ": error: a plug-in called a game object through a vtable slot it does not have");
            if (!a_interactive) {
                return ExitCode::kBrokenCall;
            }
        }
        if (failure) {
            Err(a_name + ":" + std::to_string(failure->line ? failure->line : number) + ": error: " + failure->text);
            if (!a_interactive) {
                return failure->exitCode;
            }
        }
        if (a_interpreter.QuitRequested()) {
            break;
        }
    }
    if (block) {
        Err(a_name + ":" + std::to_string(block->number) + ": error: together without end");
        if (!a_interactive) {
            return ExitCode::kBadScenario;
        }
    }
    return ExitCode::kDone;
}

// Lists on standard error, as FILE.psc:LINE: error: ..., every function Kestrova calls that the
// receiver script lacks or declares otherwise; returns how many.
std::size_t ReportScriptMismatches(const std::filesystem::path& a_file, const hostreceiver::ReceiverScript& a_script)
{
    const std::vector<hostreceiver::ScriptMismatch> mismatches = hostreceiver::CheckAgainstReference(a_script);
    for (const hostreceiver::ScriptMismatch& mismatch : mismatches) {
        Err(a_file.string() + ":" + std::to_string(mismatch.line) + ": error: " + mismatch.text);
    }
    return mismatches.size();
}

// With --strict, the run fails when the script or a call did not fit: one line for each.
ExitCode StrictVerdict(std::size_t a_scriptMismatches, std::size_t a_callFailures)
{
    if (a_scriptMismatches != 0) {
        Err("host: error: --strict: " + std::to_string(a_scriptMismatches) + " function" +
            (a_scriptMismatches == 1 ? " Kestrova calls is" : "s Kestrova calls are") +
            " missing from the receiver script or declared otherwise");
    }
    if (a_callFailures != 0) {
        Err("host: error: --strict: " + std::to_string(a_callFailures) + " call" +
            (a_callFailures == 1 ? " does" : "s do") + " not fit the receiver script");
    }
    return a_scriptMismatches + a_callFailures == 0 ? ExitCode::kDone : ExitCode::kReceiverMismatch;
}

}  // namespace

hostbase::ExitCode RunHost(const HostOptions& a_options)
{
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);

    if (a_options.strict && !a_options.receiver) {
        Err("host: error: --strict needs --receiver FILE.psc: it fails the run on calls that do not fit that script");
        return ExitCode::kBadScenario;
    }
    std::optional<hostreceiver::ReceiverScript> receiver;
    if (a_options.receiver) {
        std::string reason;
        const auto source = ReadWholeFile(*a_options.receiver, reason);
        if (!source) {
            Err("host: error: cannot read the receiver script " + hostsfse::PathText(*a_options.receiver) + ": " +
                reason);
            return ExitCode::kSetUpFailed;
        }
        hostreceiver::ParsedReceiver parsed = hostreceiver::ParseReceiverScript(*source);
        if (!parsed.script) {
            Err(a_options.receiver->string() + ":" + std::to_string(parsed.line) + ": error: " + parsed.error);
            return ExitCode::kSetUpFailed;
        }
        receiver = std::move(parsed.script);
    }

    // The Steam build is told apart by a loaded steam_api64 module, as the plug-in's reader does.
    if (!a_options.store && !LoadLibraryW(L"steam_api64.dll")) {
        Err("host: error: cannot load the stub steam_api64.dll beside Starfield.exe (error " +
            std::to_string(GetLastError()) + "); use --store for the Microsoft Store build");
        return ExitCode::kSetUpFailed;
    }

    const auto version = hostgame::ReadExecutableVersion();
    if (!version) {
        Err("host: error: Starfield.exe has no readable product version");
        return ExitCode::kSetUpFailed;
    }

    hostgame::World& world = hostgame::CreateWorld(
        {.noUi = a_options.noUi, .noSetSubgraphToDebug = a_options.noSetSubgraphToDebug, .keepMenus = a_options.keepMenus});
    if (!a_options.keepAddressLibrary) {
        const hostgame::AddressLibraryResult written = hostgame::WriteAddressLibrary(hostgame::DetectPlatform());
        if (!written.ok()) {
            Err("host: error: " + written.error);
            return ExitCode::kSetUpFailed;
        }
        // It lands in the working directory's Data folder: say where, so a run in the wrong
        // folder shows at once.
        std::error_code failure;
        const std::filesystem::path absolute = std::filesystem::absolute(written.path, failure);
        Err("host: wrote the address library " + hostsfse::PathText(failure ? written.path : absolute));
    } else {
        Err("host: wrote no address library (--keep-address-library): the plug-ins read " +
            hostsfse::PathText(hostgame::AddressLibraryPath(*version, hostgame::DetectPlatform())) +
            " if it is there");
    }

    // After the line that says where the game folder is, before any plug-in runs.
    const std::size_t scriptMismatches = receiver ? ReportScriptMismatches(*a_options.receiver, *receiver) : 0;

    hostsfse::LoaderOptions loaderOptions;
    loaderOptions.plugin = a_options.plugin;
    loaderOptions.noMessaging = a_options.noMessaging;
    loaderOptions.noMenuInterface = a_options.noMenuInterface;
    loaderOptions.refuseListener = a_options.refuseListener;
    loaderOptions.interfaceVersion = a_options.interfaceVersion;
    loaderOptions.runtimeVersion = SFSE::PackVersion(version->at(0), version->at(1), version->at(2), version->at(3));
    const auto toStandardError = [](std::string_view a_line) { Err(std::string(a_line)); };
    hostsfse::ScriptExtender loader(loaderOptions, world, toStandardError, toStandardError);

    Interpreter interpreter(world, loader, std::move(receiver));
    ExitCode status = ExitCode::kDone;
    if (a_options.scenario && *a_options.scenario != "-") {
        std::string reason;
        const std::filesystem::path path = std::filesystem::u8path(*a_options.scenario);
        const auto text = ReadWholeFile(path, reason);
        if (!text) {
            Err("host: error: cannot read the scenario " + hostsfse::PathText(path) + ": " + reason);
            return ExitCode::kBadScenario;
        }
        std::istringstream file(*text);
        interpreter.SetScenarioName(*a_options.scenario);
        status = RunLines(file, *a_options.scenario, interpreter, world, false);
    } else {
        const bool interactive = !a_options.scenario && StandardInputIsConsole();
        interpreter.SetScenarioName(a_options.scenario ? "-" : "stdin");
        status = RunLines(std::cin, a_options.scenario ? "-" : "stdin", interpreter, world, interactive);
    }
    if (status == ExitCode::kDone && world.GetCounters().AnyOutstanding()) {
        Out(LeaksLine(world.GetCounters()));
    }
    if (status == ExitCode::kDone && a_options.strict) {
        return StrictVerdict(scriptMismatches, interpreter.ReceiverFailures());
    }
    return status;
}

}  // namespace hostapp
