#include "Host.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <psapi.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hostgame/AddressLibrary.h"
#include "hostgame/World.h"
#include "hostreceiver/NearestName.h"
#include "hostreceiver/ReceiverScript.h"
#include "hostsfse/ScriptExtender.h"
#include "hostsfse/SystemError.h"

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

// Why a command stops the scenario: the error text and the exit code it ends the run with.
struct Stop {
    std::string error;
    int exitCode = kExitBadScenario;
};

void PrintLines(std::string_view a_text)
{
    while (!a_text.empty()) {
        const std::size_t end = a_text.find('\n');
        Out(std::string(a_text.substr(0, end)));
        a_text = end == std::string_view::npos ? std::string_view() : a_text.substr(end + 1);
    }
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

    // Where the command about to run comes from, "FILE:LINE": named by receiver errors and notes.
    void SetWhere(std::string a_where) { m_where = std::move(a_where); }

    // True once a quit command ran: the caller reads no more lines.
    [[nodiscard]] bool QuitRequested() const noexcept { return m_quit; }

    // Calls the receiver check found not to fit the script, counted also inside repeat.
    [[nodiscard]] std::size_t ReceiverFailures() const noexcept { return m_receiverFailures; }

    // Runs one command; why the scenario stops here, when it must.
    std::optional<Stop> Run(const Command& a_command)
    {
        using Kind = Command::Kind;
        switch (a_command.kind) {
        case Kind::kLoad:
            return Load();
        case Kind::kMessage:
            m_loader.SendSfseMessage(a_command.number);
            return std::nullopt;
        case Kind::kBoot:
            if (auto stop = Load()) {
                return stop;
            }
            m_loader.SendSfseMessage(SFSE::MessagingInterface::kPostDataLoad);
            return std::nullopt;
        case Kind::kShow:
            NoteMenu("show", a_command.menu);
            m_world.ShowMenu(a_command.menu);
            return std::nullopt;
        case Kind::kHide:
            NoteMenu("hide", a_command.menu);
            m_world.HideMenu(a_command.menu);
            return std::nullopt;
        case Kind::kVar:
            NoteMenu("var", a_command.menu);
            m_variables[a_command.menu].insert(a_command.path);
            m_world.SetVariable(a_command.menu, a_command.path, a_command.value);
            return std::nullopt;
        case Kind::kUnset:
            NoteMenu("unset", a_command.menu);
            if (m_variables[a_command.menu].erase(a_command.path) == 0) {
                Note("unset: " + a_command.menu + " has no variable " + a_command.path +
                     Hint(a_command.path, m_variables[a_command.menu]));
            }
            m_world.UnsetVariable(a_command.menu, a_command.path);
            return std::nullopt;
        case Kind::kNoMovie:
            NoteMenu("nomovie", a_command.menu);
            m_world.SetMovieState(a_command.menu, hostgame::MovieState::kNoMovie);
            return std::nullopt;
        case Kind::kNoRoot:
            NoteMenu("noroot", a_command.menu);
            m_world.SetMovieState(a_command.menu, hostgame::MovieState::kMovieWithoutRoot);
            return std::nullopt;
        case Kind::kEvent:
            if (!m_world.DeliverEvent(a_command.text)) {
                const std::string hint = hostreceiver::DidYouMean(a_command.text, hostgame::World::EventNames());
                return Stop{"event: unknown event \"" + a_command.text + "\"" +
                            (hint.empty() ? " (a star map event such as StarMapMenu_OnCancel, or SaveLoadEvent; "
                                            "help lists them)"
                                          : "; " + hint)};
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
        case Kind::kHelp:
            if (!m_quiet) {
                PrintLines(HelpText(hostgame::World::EventNames()));
            }
            return std::nullopt;
        case Kind::kQuit:
            m_quit = true;
            return std::nullopt;
        }
        return Stop{"unhandled command"};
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

    // A second load only complains, once inside repeat; a --plugin DLL that cannot be loaded stops
    // the run with its own exit code.
    std::optional<Stop> Load()
    {
        if (m_loaded) {
            Once("sfse: the plug-ins are already loaded");
            return std::nullopt;
        }
        m_loaded = true;
        m_loader.LoadPlugins();
        const auto& options = m_loader.Options();
        const auto& skipped = m_loader.Skipped();
        if (options.plugin && !skipped.empty() && skipped.back().unloadable) {
            return Stop{"--plugin " + hostsfse::PathText(*options.plugin) + ": " + skipped.back().reason,
                        kExitPluginUnloadable};
        }
        return std::nullopt;
    }

    // a_line on stderr; inside repeat only the first time the same line comes.
    void Once(const std::string& a_line)
    {
        if (!m_quiet || m_quietComplaints.insert(a_line).second) {
            Err(a_line);
        }
    }

    // Something in the scenario that is allowed but looks like a slip.
    void Note(const std::string& a_text) { Once(m_where + ": note: " + a_text); }

    static std::string Hint(std::string_view a_word, const std::set<std::string, std::less<>>& a_known)
    {
        const std::vector<std::string_view> known(a_known.begin(), a_known.end());
        const std::string hint = hostreceiver::DidYouMean(a_word, known);
        return hint.empty() ? std::string() : "; " + hint;
    }

    // Menus are made on first mention: a new name close to a known one is most likely a typo.
    void NoteMenu(std::string_view a_command, const std::string& a_menu)
    {
        if (m_menus.contains(a_menu)) {
            return;
        }
        const std::string hint = Hint(a_menu, m_menus);
        if (!hint.empty()) {
            Note(std::string(a_command) + ": " + a_menu + " is a new menu" + hint);
        }
        m_menus.insert(a_menu);
    }

    std::optional<Stop> Repeat(const Command& a_command)
    {
        const bool wasQuiet = m_quiet;
        m_quiet = true;
        const auto start = std::chrono::steady_clock::now();
        std::optional<Stop> failure;
        for (std::uint32_t i = 0; i < a_command.number && !failure && !m_quit; ++i) {
            failure = Run(*a_command.repeated);
        }
        const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
        m_quiet = wasQuiet;
        if (failure || m_quit) {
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
            Once("game: error: " + a_record.text);
            return;
        }
        if (a_record.kind == Kind::kMissingVariable) {
            // Called inside the game's lock: only the interpreter's own knowledge is used.
            const auto menu = m_variables.find(a_record.menu);
            Once("game: " + a_record.menu + " has no variable " + a_record.text + " (a plug-in read it)" +
                 (menu == m_variables.end() ? std::string() : Hint(a_record.text, menu->second)));
            return;
        }
        std::optional<std::string> receiverError;
        if (a_record.kind == Kind::kPapyrusCall && m_receiver) {
            receiverError = hostreceiver::CheckCall(*m_receiver, a_record.call.script, a_record.call.function,
                                                    a_record.call.arguments);
            m_receiverFailures += receiverError ? 1 : 0;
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
                Out("papyrus: error: " + m_where + ": " + *receiverError);
            }
            break;
        case Kind::kConsolePrint:
            Out("console: " + a_record.text);
            break;
        case Kind::kComplaint:
        case Kind::kMissingVariable:
            break;
        }
    }

    hostgame::World& m_world;
    hostsfse::ScriptExtender& m_loader;
    std::optional<hostreceiver::ReceiverScript> m_receiver;
    bool m_loaded = false;
    bool m_quiet = false;
    bool m_quit = false;
    std::string m_where = "start";
    std::size_t m_receiverFailures = 0;
    std::set<std::string> m_quietComplaints;
    // What the scenario made so far: the menus it named (and the game's own), and the variables it
    // set on each; the suggestions for typos come from here.
    std::set<std::string, std::less<>> m_menus{"GalaxyStarMapMenu", "MainMenu", "PauseMenu"};
    std::map<std::string, std::set<std::string, std::less<>>, std::less<>> m_variables;
};

// The whole file, or nothing with a_reason set to the system's words for why it cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& a_path, std::string& a_reason)
{
    const HANDLE file = ::CreateFileW(a_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        a_reason = hostsfse::SystemErrorText(::GetLastError());
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    DWORD read = 0;
    BOOL ok = TRUE;
    while ((ok = ::ReadFile(file, buffer, sizeof buffer, &read, nullptr)) != FALSE && read > 0) {
        text.append(buffer, read);
    }
    if (!ok) {
        a_reason = hostsfse::SystemErrorText(::GetLastError());
    }
    ::CloseHandle(file);
    return ok ? std::optional(std::move(text)) : std::nullopt;
}

// Only a console gets the prompt; the null device and pipes are read as scenarios. (The C
// runtime's isatty answers yes for every character device, the null device among them.)
bool StandardInputIsConsole()
{
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != FALSE;
}

// A line that begins with Ctrl-D or Ctrl-Z ends the input: Wine's console hands both over as
// bytes instead of ending the stream.
bool EndsInput(std::string_view a_line) noexcept
{
    return !a_line.empty() && (a_line.front() == '\x04' || a_line.front() == '\x1A');
}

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
        // Editors on Windows may begin a UTF-8 file with a byte-order mark.
        if (number == 1 && line.starts_with("\xEF\xBB\xBF")) {
            line.erase(0, 3);
        }
        if (EndsInput(line) || (a_interactive && (line == "exit" || line == "exit\r"))) {
            break;
        }
        const ParsedLine parsed = ParseScenarioLine(line);
        std::optional<Stop> error = parsed.error.empty() ? std::nullopt : std::optional(Stop{parsed.error});
        const std::uint64_t brokenBefore = a_world.BrokenCalls();
        a_interpreter.SetWhere(a_name + ":" + std::to_string(number));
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
            Err(a_name + ":" + std::to_string(number) + ": error: " + error->error);
            if (!a_interactive) {
                return error->exitCode;
            }
        }
        if (a_interpreter.QuitRequested()) {
            break;
        }
    }
    return kExitDone;
}

}  // namespace

int RunHost(const HostOptions& a_options)
{
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);

    if (a_options.strict && !a_options.receiver) {
        Err("host: error: --strict needs --receiver FILE.psc: it fails the run on calls that do not fit that script");
        return kExitBadScenario;
    }
    std::optional<hostreceiver::ReceiverScript> receiver;
    if (a_options.receiver) {
        std::string reason;
        const auto source = ReadWholeFile(*a_options.receiver, reason);
        if (!source) {
            Err("host: error: cannot read the receiver script " + hostsfse::PathText(*a_options.receiver) + ": " +
                reason);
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

    Interpreter interpreter(world, loader, std::move(receiver));
    int status = kExitDone;
    if (a_options.scenario && *a_options.scenario != "-") {
        std::string reason;
        const auto text = ReadWholeFile(std::filesystem::u8path(*a_options.scenario), reason);
        if (!text) {
            Err("host: error: cannot read the scenario " + hostsfse::PathText(std::filesystem::u8path(*a_options.scenario)) +
                ": " + reason);
            return kExitBadScenario;
        }
        std::istringstream file(*text);
        status = RunLines(file, *a_options.scenario, interpreter, world, false);
    } else {
        const bool interactive = !a_options.scenario && StandardInputIsConsole();
        status = RunLines(std::cin, a_options.scenario ? "-" : "stdin", interpreter, world, interactive);
    }
    if (status == kExitDone && world.GetCounters().AnyOutstanding()) {
        Out(interpreter.LeaksLine());
    }
    if (status == kExitDone && a_options.strict && interpreter.ReceiverFailures() != 0) {
        Err("host: error: --strict: " + std::to_string(interpreter.ReceiverFailures()) + " call" +
            (interpreter.ReceiverFailures() == 1 ? " does" : "s do") + " not fit the receiver script");
        return kExitReceiverMismatch;
    }
    return status;
}

}  // namespace hostapp
