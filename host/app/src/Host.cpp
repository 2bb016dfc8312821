#include "Host.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <psapi.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include "hostgame/AddressLibrary.h"
#include "hostgame/World.h"
#include "hostreceiver/ReceiverScript.h"
#include "hostsfse/ScriptExtender.h"

namespace hostapp {
namespace {

// Every line is flushed at once: plug-ins write to the same console through their own runtime,
// and the order of lines is what the tests read.
void Out(const std::string& a_line)
{
    std::fwrite(a_line.data(), 1, a_line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void Err(const std::string& a_line)
{
    std::fwrite(a_line.data(), 1, a_line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

class Interpreter {
public:
    Interpreter(hostgame::World& a_world, hostsfse::ScriptExtender& a_loader,
                std::optional<hostreceiver::ReceiverScript> a_receiver)
        : m_world(a_world), m_loader(a_loader), m_receiver(std::move(a_receiver))
    {
        m_world.SetRecording(false);  // the listener prints; nothing needs keeping
        m_world.SetListener([this](const hostgame::Record& a_record) { Print(a_record); });
    }

    // Runs one command; the error text when an argument turns out to be malformed.
    std::optional<std::string> Run(const Command& a_command)
    {
        using Kind = Command::Kind;
        switch (a_command.kind) {
        case Kind::kLoad:
            Load();
            return std::nullopt;
        case Kind::kMessage:
            m_loader.SendSfseMessage(a_command.number);
            return std::nullopt;
        case Kind::kBoot:
            Load();
            m_loader.SendSfseMessage(SFSE::MessagingInterface::kPostDataLoad);
            return std::nullopt;
        case Kind::kShow:
            m_world.ShowMenu(a_command.menu);
            return std::nullopt;
        case Kind::kHide:
            m_world.HideMenu(a_command.menu);
            return std::nullopt;
        case Kind::kVar:
            m_world.SetVariable(a_command.menu, a_command.path, a_command.value);
            return std::nullopt;
        case Kind::kUnset:
            m_world.UnsetVariable(a_command.menu, a_command.path);
            return std::nullopt;
        case Kind::kNoMovie:
            m_world.SetMovieState(a_command.menu, hostgame::MovieState::kNoMovie);
            return std::nullopt;
        case Kind::kNoRoot:
            m_world.SetMovieState(a_command.menu, hostgame::MovieState::kMovieWithoutRoot);
            return std::nullopt;
        case Kind::kEvent:
            if (!m_world.DeliverEvent(a_command.text)) {
                return "event: unknown event \"" + a_command.text +
                       "\" (a star map event such as StarMapMenu_OnCancel, or SaveLoadEvent)";
            }
            return std::nullopt;
        case Kind::kConsole:
            m_world.RunConsoleLine(a_command.text);
            return std::nullopt;
        case Kind::kRepeat:
            return Repeat(a_command);
        case Kind::kLeaks:
            Out(LeaksLine());
            return std::nullopt;
        case Kind::kMemory:
            if (!m_quiet) {
                Out(MemoryLine());
            }
            return std::nullopt;
        case Kind::kSinks:
            if (!m_quiet) {
                PrintSinkRegistrations();
            }
            return std::nullopt;
        }
        return "unhandled command";
    }

    std::string LeaksLine() const
    {
        const hostgame::Counters counters = m_world.GetCounters();
        return "leaks: game strings " + std::to_string(counters.gameStrings) + ", GFx values " +
               std::to_string(counters.gfxValues) + ", managed strings " +
               std::to_string(counters.managedStrings);
    }

    // The process's private bytes as the system counts them, and the private memory committed in
    // its address space (summed over VirtualQuery's regions), which every heap growth shows in.
    static std::string MemoryLine()
    {
        PROCESS_MEMORY_COUNTERS_EX counters{};
        counters.cb = sizeof counters;
        const bool counted = ::GetProcessMemoryInfo(::GetCurrentProcess(),
                                                    reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                                    sizeof counters) != FALSE;
        std::uint64_t committed = 0;
        MEMORY_BASIC_INFORMATION region{};
        for (const char* address = nullptr;
             ::VirtualQuery(address, &region, sizeof region) == sizeof region;
             address = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
            if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) {
                committed += region.RegionSize;
            }
        }
        return "memory: private bytes " + (counted ? std::to_string(counters.PrivateUsage) : std::string("unknown")) +
               ", committed private bytes " + std::to_string(committed);
    }

private:
    // One line per registration, numbered in the order the game received them.
    void PrintSinkRegistrations() const
    {
        std::size_t number = 0;
        for (const hostgame::SinkRegistration& registration : m_world.SinkRegistrations()) {
            Out("sink: " + std::to_string(++number) + " " + registration.eventName +
                " (commands taken over: " + std::to_string(registration.commandsTakenOver) + ")");
        }
    }

    void Load()
    {
        if (m_loaded) {
            Err("sfse: the plug-ins are already loaded");
            return;
        }
        m_loaded = true;
        m_loader.LoadPlugins();
    }

    std::optional<std::string> Repeat(const Command& a_command)
    {
        const bool wasQuiet = m_quiet;
        m_quiet = true;
        const auto start = std::chrono::steady_clock::now();
        std::optional<std::string> failure;
        for (std::uint32_t i = 0; i < a_command.number && !failure; ++i) {
            failure = Run(*a_command.repeated);
        }
        const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
        m_quiet = wasQuiet;
        if (failure) {
            return failure;
        }
        char line[128];
        std::snprintf(line, sizeof line, "repeat: %u runs in %.3f ms (%.3f us each)", a_command.number,
                      elapsed.count(), elapsed.count() * 1000.0 / a_command.number);
        if (!m_quiet) {
            Out(line);
        }
        return std::nullopt;
    }

    void Print(const hostgame::Record& a_record)
    {
        using Kind = hostgame::Record::Kind;
        if (a_record.kind == Kind::kComplaint) {
            // While repeating, each distinct complaint is shown once.
            if (!m_quiet || m_quietComplaints.insert(a_record.text).second) {
                Err("game: error: " + a_record.text);
            }
            return;
        }
        std::optional<std::string> receiverError;
        if (a_record.kind == Kind::kPapyrusCall && m_receiver) {
            receiverError = hostreceiver::CheckCall(*m_receiver, a_record.call.script, a_record.call.function,
                                                    a_record.call.arguments);
        }
        if (m_quiet) {
            return;
        }
        switch (a_record.kind) {
        case Kind::kConsoleLine:
            Out("> " + a_record.text);
            break;
        case Kind::kPapyrusCall:
            Out("papyrus: " + a_record.text);
            if (receiverError) {
                Out("papyrus: error: " + *receiverError);
            }
            break;
        case Kind::kConsolePrint:
            Out("console: " + a_record.text);
            break;
        case Kind::kComplaint:
            break;
        }
    }

    hostgame::World& m_world;
    hostsfse::ScriptExtender& m_loader;
    std::optional<hostreceiver::ReceiverScript> m_receiver;
    bool m_loaded = false;
    bool m_quiet = false;
    std::set<std::string> m_quietComplaints;
};

std::optional<std::string> ReadWholeFile(const std::filesystem::path& a_path)
{
    std::ifstream file(a_path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool StandardInputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

// Runs the lines of a_input; stops at the first bad line unless a_interactive.
int RunLines(std::istream& a_input, const std::string& a_name, Interpreter& a_interpreter,
             const hostgame::World& a_world, bool a_interactive)
{
    std::string line;
    std::size_t number = 0;
    while (true) {
        if (a_interactive) {
            std::fputs("starfield> ", stdout);
            std::fflush(stdout);
        }
        if (!std::getline(a_input, line)) {
            break;
        }
        ++number;
        if (a_interactive && (line == "quit" || line == "exit")) {
            break;
        }
        const ParsedLine parsed = ParseScenarioLine(line);
        std::optional<std::string> error = parsed.error.empty() ? std::nullopt : std::optional(parsed.error);
        const std::uint64_t brokenBefore = a_world.BrokenCalls();
        if (!error && parsed.command) {
            error = a_interpreter.Run(*parsed.command);
        }
        if (a_world.BrokenCalls() != brokenBefore) {
            // The plug-in and the game disagree on a class layout: what follows would be garbage.
            Err(a_name + ":" + std::to_string(number) +
                ": error: a plug-in called a game object through a vtable slot it does not have");
            if (!a_interactive) {
                return kExitBrokenCall;
            }
        }
        if (error) {
            Err(a_name + ":" + std::to_string(number) + ": error: " + *error);
            if (!a_interactive) {
                return kExitBadScenario;
            }
        }
    }
    return kExitDone;
}

}  // namespace

int RunHost(const HostOptions& a_options)
{
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);

    std::optional<hostreceiver::ReceiverScript> receiver;
    if (a_options.receiver) {
        const auto source = ReadWholeFile(*a_options.receiver);
        if (!source) {
            Err("host: error: cannot read the receiver script " + a_options.receiver->string());
            return kExitSetUpFailed;
        }
        hostreceiver::ParsedReceiver parsed = hostreceiver::ParseReceiverScript(*source);
        if (!parsed.script) {
            Err(a_options.receiver->string() + ":" + std::to_string(parsed.line) + ": error: " + parsed.error);
            return kExitSetUpFailed;
        }
        receiver = std::move(parsed.script);
    }

    // The Steam build is told apart by a loaded steam_api64 module, as the plug-in's reader does.
    if (!a_options.store && !LoadLibraryW(L"steam_api64.dll")) {
        Err("host: error: cannot load the stub steam_api64.dll beside Starfield.exe (error " +
            std::to_string(GetLastError()) + "); use --store for the Microsoft Store build");
        return kExitSetUpFailed;
    }

    const auto version = hostgame::ReadExecutableVersion();
    if (!version) {
        Err("host: error: Starfield.exe has no readable product version");
        return kExitSetUpFailed;
    }

    hostgame::World& world = hostgame::CreateWorld({a_options.noUi, a_options.noSetSubgraphToDebug});
    if (!a_options.keepAddressLibrary) {
        const hostgame::AddressLibraryResult written = hostgame::WriteAddressLibrary(hostgame::DetectPlatform());
        if (!written.ok()) {
            Err("host: error: " + written.error);
            return kExitSetUpFailed;
        }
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

    Interpreter interpreter(world, loader, std::move(receiver));
    int status = kExitDone;
    if (a_options.scenario && *a_options.scenario != "-") {
        std::ifstream file(*a_options.scenario, std::ios::binary);
        if (!file) {
            Err("host: error: cannot read the scenario " + *a_options.scenario);
            return kExitBadScenario;
        }
        status = RunLines(file, *a_options.scenario, interpreter, world, false);
    } else {
        const bool interactive = !a_options.scenario && StandardInputIsTerminal();
        status = RunLines(std::cin, a_options.scenario ? "-" : "stdin", interpreter, world, interactive);
    }
    if (status == kExitDone && world.GetCounters().AnyOutstanding()) {
        Out(interpreter.LeaksLine());
    }
    return status;
}

}  // namespace hostapp
