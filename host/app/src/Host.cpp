#include "Host.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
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
#include "hostreceiver/NearestName.h"
#include "hostreceiver/ReceiverCheck.h"
#include "hostreceiver/ReceiverScript.h"
#include "hostreceiver/SettingsCheck.h"
#include "hostsfse/ScriptExtender.h"
#include "hostsfse/SystemError.h"

namespace hostapp {
namespace {

using hostbase::ExitCode;

// Runs one ready line; what the run ends with, if it ends there.
std::optional<ExitCode> RunLine(const ScenarioLine& a_line, const std::string& a_name, Interpreter& a_interpreter,
                                const hostgame::World& a_world)
{
    const std::uint64_t brokenBefore = a_world.BrokenCalls();
    const Outcome failure = a_interpreter.Run(a_line);
    if (a_world.BrokenCalls() != brokenBefore) {
        // The plug-in and the game disagree on a class layout: what follows would be garbage.
        Err(a_name + ":" + std::to_string(a_line.number) +
            ": error: a plug-in called a game object through a vtable slot it does not have");
        return ExitCode::kBrokenCall;
    }
    if (failure) {
        Err(a_name + ":" + std::to_string(failure->line ? failure->line : a_line.number) + ": error: " +
            failure->text);
        return failure->exitCode;
    }
    return std::nullopt;
}

// Runs a scenario parsed whole; stops at the first failing line.
ExitCode RunScenario(const std::vector<ScenarioLine>& a_lines, const std::string& a_name, Interpreter& a_interpreter,
                     const hostgame::World& a_world)
{
    for (const ScenarioLine& line : a_lines) {
        if (const auto ended = RunLine(line, a_name, a_interpreter, a_world)) {
            return *ended;
        }
        if (a_interpreter.QuitRequested()) {
            break;
        }
    }
    return ExitCode::kDone;
}

// Standard input, each line run as it comes (a together block once its end has come): at the
// interactive prompt a failing line is told and the prompt goes on; otherwise the first ends the run.
ExitCode RunInput(std::istream& a_input, const std::string& a_name, Interpreter& a_interpreter,
                  const hostgame::World& a_world, bool a_interactive)
{
    ScenarioReader reader;
    std::string text;
    while (true) {
        if (a_interactive) {
            std::fputs(reader.InBlock() ? "together> " : "starfield> ", stdout);
            std::fflush(stdout);
        }
        if (!std::getline(a_input, text) || EndsInput(text) ||
            (a_interactive && !reader.InBlock() && (text == "exit" || text == "exit\r"))) {
            break;
        }
        ScenarioReader::Step step = reader.Feed(text);
        std::optional<ExitCode> ended;
        if (step.failure) {
            Err(a_name + ":" + std::to_string(step.failure->line) + ": error: " + step.failure->text);
            ended = ExitCode::kBadScenario;
        } else if (step.ready) {
            ended = RunLine(*step.ready, a_name, a_interpreter, a_world);
        }
        if (ended && !a_interactive) {
            return *ended;
        }
        if (a_interpreter.QuitRequested()) {
            break;
        }
    }
    if (const auto open = reader.Finish()) {
        Err(a_name + ":" + std::to_string(open->line) + ": error: " + open->text);
        if (!a_interactive) {
            return ExitCode::kBadScenario;
        }
    }
    return ExitCode::kDone;
}

// What the receiver script is checked by: the failures --strict counts of it.
struct ReceiverCounts {
    std::size_t functions = 0;  // functions Kestrova calls that the script lacks or declares otherwise
    std::size_t names = 0;      // its ScriptName against its file's name and sScriptName
    std::size_t calls = 0;      // calls that do not fit it
    std::size_t settings = 0;   // lines of Kestrova.ini that Kestrova does not read
};

// With --strict, the run fails unless a plug-in ran, every scenario line reached Kestrova, and
// every console line and call fit: one line for each failure, and the exit code of the first of
// them in the order of their causes (a skipped --plugin is why nothing loaded, nothing loaded is
// why events reach nothing, and nothing loaded or a refused line is why calls are missing).
ExitCode StrictVerdict(const hostsfse::ScriptExtender& a_loader, const hostgame::ConsoleRefusals& a_refusals,
                       std::size_t a_slips, const ReceiverCounts& a_receiver)
{
    std::vector<ExitCode> failed;
    const auto fail = [&](ExitCode a_code, const std::string& a_text) {
        Err("host: error: --strict: " + a_text);
        failed.push_back(a_code);
    };
    const auto& plugins = a_loader.Plugins();
    const bool anyRan = std::any_of(plugins.begin(), plugins.end(),
                                    [](const hostsfse::LoadedPlugin& a_plugin) { return a_plugin.loadSucceeded; });
    const auto& plugin = a_loader.Options().plugin;
    if (plugin && !a_loader.Skipped().empty()) {
        fail(ExitCode::kPluginSkipped,
             "the --plugin DLL " + hostsfse::PathText(*plugin) + " was skipped: " + a_loader.Skipped().back().reason);
    } else if (!anyRan) {
        fail(ExitCode::kNoPluginLoaded, a_loader.LoadRan()
                                            ? "no plug-in was loaded (the sfse: lines above say why)"
                                            : "no plug-in was loaded: the scenario has no load or boot line");
    }
    if (a_slips != 0) {
        fail(ExitCode::kScenarioSlip, std::to_string(a_slips) + " scenario line" + (a_slips == 1 ? "" : "s") +
                                          " reached nothing of Kestrova's (the notes above name " +
                                          (a_slips == 1 ? "it)" : "them)"));
    }
    if (a_refusals.count != 0) {
        fail(ExitCode::kConsoleRefused, "the game's console refused " + std::to_string(a_refusals.count) +
                                            (a_refusals.count == 1 ? " line (" : " lines (the first: ") +
                                            a_refusals.first + ")");
    }
    if (a_receiver.functions != 0) {
        fail(ExitCode::kReceiverMismatch, std::to_string(a_receiver.functions) + " function" +
                                              (a_receiver.functions == 1 ? " Kestrova calls is" : "s Kestrova calls are") +
                                              " missing from the receiver script or declared otherwise");
    }
    if (a_receiver.names != 0) {
        fail(ExitCode::kReceiverMismatch, "the receiver script's ScriptName does not fit (" +
                                              std::to_string(a_receiver.names) + " error" +
                                              (a_receiver.names == 1 ? "" : "s") + " above)");
    }
    if (a_receiver.calls != 0) {
        fail(ExitCode::kReceiverMismatch, std::to_string(a_receiver.calls) + " call" +
                                              (a_receiver.calls == 1 ? " does" : "s do") + " not fit the receiver script");
    }
    if (a_receiver.settings != 0) {
        fail(ExitCode::kReceiverMismatch, std::string(hostreceiver::kSettingsFile) + " holds " +
                                              std::to_string(a_receiver.settings) + " line" +
                                              (a_receiver.settings == 1 ? "" : "s") + " Kestrova does not read");
    }
    return failed.empty() ? ExitCode::kDone : failed.front();
}

// Why the run may not write in the working folder: a checkout (its .git or CMakeLists.txt) is no
// game folder, and the address library would land among its sources. Empty when it may.
std::string CheckoutRefusal()
{
    std::error_code failure;
    const std::filesystem::path folder = std::filesystem::current_path(failure);
    if (failure) {
        return {};
    }
    for (const wchar_t* marker : {L".git", L"CMakeLists.txt"}) {
        if (::GetFileAttributesW((folder / marker).c_str()) != INVALID_FILE_ATTRIBUTES) {
            return "host: error: the working folder " + hostsfse::PathText(folder) + " is a checkout (it holds " +
                   hostsfse::PathText(marker) +
                   "), not a game folder: run the host in a game folder below build/, which gets its address library";
        }
    }
    return {};
}

// "; did you mean FOLDER\NAME?" with the file of a_path's folder nearest its name, or empty.
std::string NearestFileHint(const std::filesystem::path& a_path)
{
    std::error_code failure;
    const std::filesystem::path folder = a_path.parent_path();
    std::vector<std::string> names;
    for (std::filesystem::directory_iterator entry(folder.empty() ? "." : folder, failure), end;
         !failure && entry != end; entry.increment(failure)) {
        if (entry->is_regular_file(failure)) {
            const std::u8string name = entry->path().filename().u8string();
            names.emplace_back(name.begin(), name.end());
        }
    }
    const std::vector<std::string_view> known(names.begin(), names.end());
    const std::u8string missing = a_path.filename().u8string();
    const auto nearest = hostreceiver::NearestName(std::string(missing.begin(), missing.end()), known);
    return nearest ? "; did you mean " + hostsfse::PathText(folder / std::filesystem::u8path(*nearest)) + "?" : "";
}

// Why the --plugin DLL cannot be read, or empty: looked at before the host writes anything.
std::string UnreadablePlugin(const std::filesystem::path& a_path)
{
    const DWORD attributes = ::GetFileAttributesW(a_path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return "it is a folder, not a DLL";
    }
    const HANDLE file = ::CreateFileW(a_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return hostsfse::SystemErrorText(error) + (error == ERROR_FILE_NOT_FOUND ? NearestFileHint(a_path) : "");
    }
    ::CloseHandle(file);
    return {};
}

// Kestrova.ini's lines that Kestrova will not read, as errors at their lines; nothing without the
// file. Returns how many.
std::size_t ReportSettingsFile()
{
    std::string reason;
    const auto text = ReadWholeFile(SettingsFilePath(), reason);
    if (!text) {
        return 0;
    }
    const std::vector<hostreceiver::SettingsNote> notes = hostreceiver::CheckSettingsFile(*text);
    for (const hostreceiver::SettingsNote& note : notes) {
        Err(std::string(hostreceiver::kSettingsFile) + ":" + std::to_string(note.line) + ": error: " + note.text);
    }
    return notes.size();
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
    // Nothing is written before the folder and every input file have been looked at.
    if (const std::string refusal = CheckoutRefusal(); !refusal.empty()) {
        Err(refusal);
        return ExitCode::kSetUpFailed;
    }
    // A scenario file is read and parsed whole before anything is written. Standard input runs
    // each line as it comes: a program may drive the host through a pipe, waiting for each answer.
    const bool fromFile = a_options.scenario && *a_options.scenario != "-";
    const std::string scenarioName = fromFile ? *a_options.scenario : a_options.scenario ? "-" : "stdin";
    ParsedScenario scenario;
    if (fromFile) {
        std::string reason;
        const std::filesystem::path path = std::filesystem::u8path(*a_options.scenario);
        const std::optional<std::string> text = ReadWholeFile(path, reason);
        if (!text) {
            Err("host: error: cannot read the scenario " + hostsfse::PathText(path) + ": " + reason);
            return ExitCode::kUnreadableInput;
        }
        scenario = ParseScenario(*text);
        if (scenario.failure) {
            Err(scenarioName + ":" + std::to_string(scenario.failure->line) + ": error: " + scenario.failure->text);
            return ExitCode::kBadScenario;
        }
    }
    std::optional<hostreceiver::ReceiverCheck> receiver;
    if (a_options.receiver) {
        std::string reason;
        const auto source = ReadWholeFile(*a_options.receiver, reason);
        if (!source) {
            Err("host: error: cannot read the receiver script " + hostsfse::PathText(*a_options.receiver) + ": " +
                reason);
            return ExitCode::kUnreadableInput;
        }
        hostreceiver::ParsedReceiver parsed = hostreceiver::ParseReceiverScript(*source);
        if (!parsed.script) {
            Err(a_options.receiver->string() + ":" + std::to_string(parsed.line) + ": error: " + parsed.error);
            return ExitCode::kSetUpFailed;
        }
        // Checked against the settings the run starts with: those of the file there, or the defaults.
        std::string unread;
        receiver.emplace(std::move(*parsed.script), a_options.receiver->string(),
                         hostreceiver::ReadHeldSettings(ReadWholeFile(SettingsFilePath(), unread)));
    }
    if (a_options.plugin) {
        if (const std::string reason = UnreadablePlugin(*a_options.plugin); !reason.empty()) {
            Err("host: error: cannot read the --plugin DLL " + hostsfse::PathText(*a_options.plugin) + ": " + reason);
            return ExitCode::kUnreadableInput;
        }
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

    hostsfse::LoaderOptions loaderOptions;
    loaderOptions.plugin = a_options.plugin;
    loaderOptions.noMessaging = a_options.noMessaging;
    loaderOptions.noMenuInterface = a_options.noMenuInterface;
    loaderOptions.refuseListener = a_options.refuseListener;
    loaderOptions.interfaceVersion = a_options.interfaceVersion;
    loaderOptions.runtimeVersion = SFSE::PackVersion(version->at(0), version->at(1), version->at(2), version->at(3));
    const auto toStandardError = [](std::string_view a_line) { Err(std::string(a_line)); };
    hostsfse::ScriptExtender loader(loaderOptions, world, toStandardError, toStandardError);
    // The player's settings file as the plug-ins find it (one a plug-in makes holds only its own keys).
    std::size_t settingsErrors = 0;
    loader.OnLoaded([&settingsErrors] { settingsErrors += ReportSettingsFile(); });

    Interpreter interpreter(world, loader, std::move(receiver));
    interpreter.SetScenarioName(scenarioName);
    // After the line that says where the game folder is, before any plug-in runs.
    interpreter.ReportReceiverScript();
    ExitCode status = ExitCode::kDone;
    if (fromFile) {
        status = RunScenario(scenario.lines, scenarioName, interpreter, world);
    } else {
        status = RunInput(std::cin, scenarioName, interpreter, world, !a_options.scenario && StandardInputIsConsole());
    }
    interpreter.ReportRepeats();
    if (status == ExitCode::kDone && world.GetCounters().AnyOutstanding()) {
        Out(LeaksLine(world.GetCounters()));
    }
    if (status == ExitCode::kDone && a_options.strict) {
        return StrictVerdict(loader, world.RefusedConsoleLines(), interpreter.Slips(),
                             {interpreter.ScriptFunctionErrors(), interpreter.ScriptNameErrors(),
                              interpreter.ReceiverFailures(), settingsErrors});
    }
    return status;
}

}  // namespace hostapp
