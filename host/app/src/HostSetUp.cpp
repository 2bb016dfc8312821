#include "HostSetUp.h"

#include <windows.h>

#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "HostSystem.h"
#include "Output.h"
#include "hostreceiver/NearestName.h"
#include "hostreceiver/ReceiverScript.h"
#include "hostreceiver/SettingsCheck.h"
#include "hostsfse/SystemError.h"

namespace hostapp {
namespace {

using hostbase::ExitCode;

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

// Reads and parses the scenario file a_path whole, before anything is written.
std::optional<ExitCode> ReadScenarioFile(const std::string& a_path, ParsedScenario& a_scenario)
{
    std::string reason;
    const std::filesystem::path path = std::filesystem::u8path(a_path);
    const std::optional<std::string> text = ReadWholeFile(path, reason);
    if (!text) {
        Err("host: error: cannot read the scenario " + hostsfse::PathText(path) + ": " + reason);
        return ExitCode::kUnreadableInput;
    }
    a_scenario = ParseScenario(*text);
    if (a_scenario.failure) {
        Err(a_path + ":" + std::to_string(a_scenario.failure->line) + ": error: " + a_scenario.failure->text);
        return ExitCode::kBadScenario;
    }
    return std::nullopt;
}

// Reads and parses the receiver script a_path into a_receiver.
std::optional<ExitCode> ReadReceiverScript(const std::filesystem::path& a_path,
                                           std::optional<hostreceiver::ReceiverCheck>& a_receiver)
{
    std::string reason;
    const auto source = ReadWholeFile(a_path, reason);
    if (!source) {
        Err("host: error: cannot read the receiver script " + hostsfse::PathText(a_path) + ": " + reason);
        return ExitCode::kUnreadableInput;
    }
    hostreceiver::ParsedReceiver parsed = hostreceiver::ParseReceiverScript(*source);
    if (!parsed.script) {
        Err(a_path.string() + ":" + std::to_string(parsed.line) + ": error: " + parsed.error);
        return ExitCode::kSetUpFailed;
    }
    // Checked against the settings the run starts with: those of the file there, or the defaults.
    std::string unread;
    a_receiver.emplace(std::move(*parsed.script), a_path.string(),
                       hostreceiver::ReadHeldSettings(ReadWholeFile(SettingsFilePath(), unread)));
    return std::nullopt;
}

}  // namespace

std::optional<ExitCode> ReadHostInputs(const HostOptions& a_options, HostInputs& a_inputs)
{
    if (const std::string refusal = CheckoutRefusal(); !refusal.empty()) {
        Err(refusal);
        return ExitCode::kSetUpFailed;
    }
    // A scenario file is read and parsed whole before anything is written. Standard input runs
    // each line as it comes: a program may drive the host through a pipe, waiting for each answer.
    a_inputs.fromFile = a_options.scenario && *a_options.scenario != "-";
    a_inputs.scenarioName = a_inputs.fromFile ? *a_options.scenario : a_options.scenario ? "-" : "stdin";
    if (a_inputs.fromFile) {
        if (const auto ended = ReadScenarioFile(*a_options.scenario, a_inputs.scenario)) {
            return ended;
        }
    }
    if (a_options.receiver) {
        if (const auto ended = ReadReceiverScript(*a_options.receiver, a_inputs.receiver)) {
            return ended;
        }
    }
    if (a_options.plugin) {
        if (const std::string reason = UnreadablePlugin(*a_options.plugin); !reason.empty()) {
            Err("host: error: cannot read the --plugin DLL " + hostsfse::PathText(*a_options.plugin) + ": " + reason);
            return ExitCode::kUnreadableInput;
        }
    }
    return std::nullopt;
}

std::optional<ExitCode> LoadPlatformStub(const HostOptions& a_options)
{
    // The Steam build is told apart by a loaded steam_api64 module, as the plug-in's reader does.
    if (!a_options.store && !::LoadLibraryW(L"steam_api64.dll")) {
        Err("host: error: cannot load the stub steam_api64.dll beside Starfield.exe (error " +
            std::to_string(::GetLastError()) + "); use --store for the Microsoft Store build");
        return ExitCode::kSetUpFailed;
    }
    return std::nullopt;
}

std::optional<ExitCode> PlaceAddressLibrary(const HostOptions& a_options, const hostgame::GameVersion& a_version)
{
    if (a_options.keepAddressLibrary) {
        Err("host: wrote no address library (--keep-address-library): the plug-ins read " +
            hostsfse::PathText(hostgame::AddressLibraryPath(a_version, hostgame::DetectPlatform())) +
            " if it is there");
        return std::nullopt;
    }
    const hostgame::AddressLibraryResult written = hostgame::WriteAddressLibrary(hostgame::DetectPlatform());
    if (!written.ok()) {
        Err("host: error: " + written.error);
        return ExitCode::kSetUpFailed;
    }
    // It lands in the working directory's Data folder: say where, so a run in the wrong folder
    // shows at once.
    std::error_code failure;
    const std::filesystem::path absolute = std::filesystem::absolute(written.path, failure);
    Err("host: wrote the address library " + hostsfse::PathText(failure ? written.path : absolute));
    return std::nullopt;
}

hostsfse::LoaderOptions LoaderOptionsFor(const HostOptions& a_options, const hostgame::GameVersion& a_version)
{
    hostsfse::LoaderOptions options;
    options.plugin = a_options.plugin;
    options.noMessaging = a_options.noMessaging;
    options.noMenuInterface = a_options.noMenuInterface;
    options.refuseListener = a_options.refuseListener;
    options.interfaceVersion = a_options.interfaceVersion;
    options.runtimeVersion = SFSE::PackVersion(a_version[0], a_version[1], a_version[2], a_version[3]);
    return options;
}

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

}  // namespace hostapp
