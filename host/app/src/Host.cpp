#include "Host.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <psapi.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "diag/Mutex.h"
#include "hostgame/AddressLibrary.h"
#include "hostgame/World.h"
#include "hostreceiver/NearestName.h"
#include "hostreceiver/ReceiverReference.h"
#include "hostreceiver/ReceiverScript.h"
#include "hostsfse/ScriptExtender.h"
#include "hostsfse/SystemError.h"

namespace hostapp {
namespace {

using hostbase::ExitCode;

// Every line is written whole and flushed at once: plug-ins write to the same console through
// their own runtime, several game threads print, and the order of lines is what the tests read.
// The lock is taken last (also under the world's lock, never the other way round).
kestrova::Mutex g_outputLock;

void WriteLine(std::FILE* a_stream, const std::string& a_line)
{
    const kestrova::MutexLock guard(g_outputLock);
    std::fwrite(a_line.data(), 1, a_line.size(), a_stream);
    std::fputc('\n', a_stream);
    std::fflush(a_stream);
}

void Out(const std::string& a_line) { WriteLine(stdout, a_line); }

void Err(const std::string& a_line) { WriteLine(stderr, a_line); }

// A scenario command that failed: what went wrong, the line it was read from, and the exit code
// the run ends with.
struct Failure {
    std::string text;
    std::size_t line = 0;  // 0: the line being run
    ExitCode exitCode = ExitCode::kBadScenario;
};

void PrintLines(std::string_view a_text)
{
    while (!a_text.empty()) {
        const std::size_t end = a_text.find('\n');
        Out(std::string(a_text.substr(0, end)));
        a_text = end == std::string_view::npos ? std::string_view() : a_text.substr(end + 1);
    }
}

// The whole file, or nothing with a_error set to the system's error code.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& a_path, DWORD& a_error)
{
    const HANDLE file = ::CreateFileW(a_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        a_error = ::GetLastError();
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
        a_error = ::GetLastError();
    }
    ::CloseHandle(file);
    return ok ? std::optional(std::move(text)) : std::nullopt;
}

// The whole file, or nothing with a_reason set to the system's words for why it cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& a_path, std::string& a_reason)
{
    DWORD error = 0;
    auto text = ReadFileBytes(a_path, error);
    if (!text) {
        a_reason = hostsfse::SystemErrorText(error);
    }
    return text;
}

// One of the game's threads: runs the jobs handed to it, one after the other, until it ends.
class GameThread {
public:
    GameThread() : m_thread([this] { Work(); }) {}
    GameThread(const GameThread&) = delete;
    GameThread& operator=(const GameThread&) = delete;
    ~GameThread()
    {
        Post(nullptr);
        m_thread.join();
    }

    [[nodiscard]] std::thread::id Id() const noexcept { return m_thread.get_id(); }

    // Queues a_job (null: the thread ends once what was queued before has run).
    void Post(std::function<void()> a_job)
    {
        {
            const kestrova::MutexLock guard(m_lock);
            m_jobs.push_back(std::move(a_job));
        }
        m_wake.NotifyOne();
    }

private:
    void Work()
    {
        while (true) {
            std::function<void()> job;
            {
                const kestrova::MutexLock lock(m_lock);
                m_wake.Wait(m_lock, [this]() KESTROVA_REQUIRES(m_lock) { return !m_jobs.empty(); });
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            if (!job) {
                return;
            }
            job();
        }
    }

    kestrova::Mutex m_lock;
    kestrova::ConditionVariable m_wake;
    std::deque<std::function<void()>> m_jobs KESTROVA_GUARDED_BY(m_lock);
    std::thread m_thread;  // last: starts once the members it uses exist
};

// Counts arrivals: Wait returns once a_count have arrived (the start of a together block, and its
// end).
class Gate {
public:
    explicit Gate(std::size_t a_count) : m_left(a_count) {}
    void Arrive()
    {
        const kestrova::MutexLock guard(m_lock);
        if (m_left > 0 && --m_left == 0) {
            m_open.NotifyAll();
        }
    }
    void Wait()
    {
        const kestrova::MutexLock lock(m_lock);
        m_open.Wait(m_lock, [this]() KESTROVA_REQUIRES(m_lock) { return m_left == 0; });
    }
    void ArriveAndWait()
    {
        Arrive();
        Wait();
    }

private:
    kestrova::Mutex m_lock;
    kestrova::ConditionVariable m_open;
    std::size_t m_left KESTROVA_GUARDED_BY(m_lock);
};

class Interpreter {
public:
    Interpreter(hostgame::World& a_world, hostsfse::ScriptExtender& a_loader,
                std::optional<hostreceiver::ReceiverScript> a_receiver)
        : m_world(a_world), m_loader(a_loader), m_receiver(std::move(a_receiver))
    {
        m_threadNames[std::this_thread::get_id()] = "main";
        m_world.SetRecording(false);  // the listener prints; nothing needs keeping
        m_world.SetListener([this](const hostgame::Record& a_record) { Print(a_record); });
    }

    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // The scenario's name as its errors show it ("s.txt", "stdin"): receiver errors and notes name
    // "NAME:LINE", the line of the command that caused them.
    void SetScenarioName(std::string a_name) { m_scenarioName = std::move(a_name); }

    // True once a quit command ran: the reader takes no more lines.
    [[nodiscard]] bool QuitRequested() const noexcept { return m_quit.load(); }

    // Calls the receiver check found not to fit the script, counted also inside repeat.
    [[nodiscard]] std::size_t ReceiverFailures() const noexcept { return m_receiverFailures.load(); }

    ~Interpreter()
    {
        m_world.SetListener({});
        m_threads.clear();  // each ends once its queue has run
    }

    // Runs one command on its game thread, and waits for it; what failed, if anything.
    std::optional<Failure> Run(const Command& a_command)
    {
        const std::string& wanted = a_command.thread.empty() ? kMainThread : a_command.thread;
        if (wanted == CurrentThreadName()) {
            return RunHere(a_command);
        }
        std::optional<Failure> failure;
        Gate done(1);
        const bool quiet = Quiet();  // a command repeated quietly stays quiet on its own thread
        Thread(wanted).Post([&] {
            SetQuiet(quiet ? +1 : 0);
            failure = RunHere(a_command);
            SetQuiet(quiet ? -1 : 0);
            done.Arrive();
        });
        done.Wait();
        return failure;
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
    inline static const std::string kMainThread = "main";

    // Runs one command on the calling thread.
    std::optional<Failure> RunHere(const Command& a_command)
    {
        using Kind = Command::Kind;
        const auto fail = [](std::string a_text) { return std::optional<Failure>(Failure{std::move(a_text)}); };
        if (a_command.line != 0) {
            // A repeated command has no line of its own: it keeps its repeat's.
            const kestrova::MutexLock guard(m_lock);
            m_lineRunning[std::this_thread::get_id()] = a_command.line;
        }
        switch (a_command.kind) {
        case Kind::kLoad:
            return Load();
        case Kind::kMessage:
            m_loader.SendSfseMessage(a_command.number);
            return std::nullopt;
        case Kind::kBoot:
            if (auto failure = Load()) {
                return failure;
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
            {
                const kestrova::MutexLock guard(m_lock);
                m_variables[a_command.menu].insert(a_command.path);
            }
            m_world.SetVariable(a_command.menu, a_command.path, a_command.value);
            return std::nullopt;
        case Kind::kFuel:
            for (const Command& set : a_command.body) {
                RunHere(set);
            }
            return std::nullopt;
        case Kind::kUnset:
            NoteMenu("unset", a_command.menu);
            NoteUnset(a_command.menu, a_command.path);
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
                return fail("event: unknown event \"" + a_command.text + "\"" +
                            (hint.empty() ? " (a star map event such as StarMapMenu_OnCancel, or SaveLoadEvent; "
                                            "help lists them)"
                                          : "; " + hint));
            }
            return std::nullopt;
        case Kind::kConsole:
            m_world.RunConsoleLine(a_command.text);
            return std::nullopt;
        case Kind::kCopy:
            return CopyWhole(a_command.path, a_command.text);
        case Kind::kNewConsole:
            m_world.ReplaceConsoleObject();
            return std::nullopt;
        case Kind::kFault:
            m_world.SetFault(a_command.faultSite, a_command.faultKind);
            return std::nullopt;
        case Kind::kRepeat:
            return Repeat(a_command);
        case Kind::kTogether:
            return Together(a_command);
        case Kind::kEnd:
            return fail("end without together");
        case Kind::kLeaks:
            Out(LeaksLine());
            return std::nullopt;
        case Kind::kMemory:
            if (!Quiet()) {
                Out(MemoryLine());
            }
            return std::nullopt;
        case Kind::kSinks:
            if (!Quiet()) {
                PrintSinkRegistrations();
            }
            return std::nullopt;
        case Kind::kHelp:
            if (!Quiet()) {
                PrintLines(HelpText(hostgame::World::EventNames()));
            }
            return std::nullopt;
        case Kind::kQuit:
            m_quit.store(true);
            return std::nullopt;
        }
        return fail("unhandled command");
    }

    // Replaces a_to by a copy of a_from in one step (written beside it, then renamed over it), so a
    // reader of a_to, such as the plug-in reading its settings, sees the old file or the new one.
    // The copy is written anew, not copied with its times: readers that cache a file by its time
    // of last writing (the system's INI functions) see that it changed.
    static std::optional<Failure> CopyWhole(const std::string& a_from, const std::string& a_to)
    {
        const std::wstring to = std::filesystem::u8path(a_to).native();
        const std::wstring beside = to + L".copying";
        const auto fail = [&](const char* a_step, DWORD a_error = ::GetLastError()) {
            return Failure{"copy: cannot replace " + a_to + " with " + a_from + " (" + a_step + " failed, error " +
                           std::to_string(a_error) + ")"};
        };
        DWORD error = 0;
        const auto data = ReadFileBytes(std::filesystem::u8path(a_from), error);
        if (!data) {
            return fail("reading", error);
        }
        const HANDLE file = ::CreateFileW(beside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return fail("writing");
        }
        DWORD written = 0;
        const bool wrote = ::WriteFile(file, data->data(), static_cast<DWORD>(data->size()), &written, nullptr) &&
                           written == data->size();
        ::CloseHandle(file);
        if (!wrote) {
            return fail("writing");
        }
        if (!::MoveFileExW(beside.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            return fail("renaming");
        }
        return std::nullopt;
    }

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
    std::optional<Failure> Load()
    {
        {
            const kestrova::MutexLock guard(m_lock);
            if (m_loaded) {
                Once("sfse: the plug-ins are already loaded");
                return std::nullopt;
            }
            m_loaded = true;
        }
        m_loader.LoadPlugins();
        const auto& options = m_loader.Options();
        const auto& skipped = m_loader.Skipped();
        if (options.plugin && !skipped.empty() && skipped.back().unloadable) {
            return Failure{"--plugin " + hostsfse::PathText(*options.plugin) + ": " + skipped.back().reason, 0,
                           ExitCode::kPluginUnloadable};
        }
        return std::nullopt;
    }

    // a_line on stderr; while repeating only the first time the same line comes.
    void Once(const std::string& a_line) KESTROVA_REQUIRES(m_lock)
    {
        const auto found = m_quietDepth.find(std::this_thread::get_id());
        const bool quiet = found != m_quietDepth.end() && found->second > 0;
        if (!quiet || m_quietComplaints.insert(a_line).second) {
            Err(a_line);
        }
    }

    // "NAME:LINE" of the command running on this thread.
    std::string Where() KESTROVA_REQUIRES(m_lock)
    {
        const auto found = m_lineRunning.find(std::this_thread::get_id());
        return m_scenarioName + ":" + std::to_string(found == m_lineRunning.end() ? 0 : found->second);
    }

    // Something in the scenario that is allowed but looks like a slip.
    void Note(const std::string& a_text) KESTROVA_REQUIRES(m_lock) { Once(Where() + ": note: " + a_text); }

    static std::string Hint(std::string_view a_word, const std::set<std::string, std::less<>>& a_known)
    {
        const std::vector<std::string_view> known(a_known.begin(), a_known.end());
        const std::string hint = hostreceiver::DidYouMean(a_word, known);
        return hint.empty() ? std::string() : "; " + hint;
    }

    // Menus are made on first mention: a new name close to a known one is most likely a typo.
    void NoteMenu(std::string_view a_command, const std::string& a_menu)
    {
        const kestrova::MutexLock guard(m_lock);
        if (m_menus.contains(a_menu)) {
            return;
        }
        const std::string hint = Hint(a_menu, m_menus);
        if (!hint.empty()) {
            Note(std::string(a_command) + ": " + a_menu + " is a new menu" + hint);
        }
        m_menus.insert(a_menu);
    }

    // Removing a variable the scenario never set is allowed, and most likely a path typo.
    void NoteUnset(const std::string& a_menu, const std::string& a_path)
    {
        const kestrova::MutexLock guard(m_lock);
        auto& variables = m_variables[a_menu];
        if (variables.erase(a_path) == 0) {
            Note("unset: " + a_menu + " has no variable " + a_path + Hint(a_path, variables));
        }
    }

    // Repeats on the thread the repeat runs on ("on T repeat N COMMAND" repeats on T), unless the
    // repeated command names a thread of its own ("repeat N on T COMMAND").
    std::optional<Failure> Repeat(const Command& a_command)
    {
        const Command& repeated = *a_command.repeated;
        SetQuiet(+1);
        const auto start = std::chrono::steady_clock::now();
        std::optional<Failure> failure;
        for (std::uint32_t i = 0; i < a_command.number && !failure && !m_quit.load(); ++i) {
            failure = repeated.thread.empty() ? RunHere(repeated) : Run(repeated);
        }
        const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
        SetQuiet(-1);
        if (failure || m_quit.load()) {
            return failure;
        }
        char line[128];
        std::snprintf(line, sizeof line, "repeat: %u runs in %.3f ms (%.3f us each)", a_command.number,
                      elapsed.count(), elapsed.count() * 1000.0 / a_command.number);
        if (!Quiet()) {
            Out(line);
        }
        return std::nullopt;
    }

    // Every thread named in the block runs its lines in order, a_command.number times; all start
    // together, and the block ends when the last is done. The scenario's own thread runs the main
    // thread's lines itself.
    std::optional<Failure> Together(const Command& a_command)
    {
        std::map<std::string, std::vector<const Command*>> strands;
        for (const Command& line : a_command.body) {
            strands[line.thread.empty() ? kMainThread : line.thread].push_back(&line);
        }
        const std::string here = CurrentThreadName();
        Gate start(strands.size());
        Gate done(strands.size());
        kestrova::Mutex failureLock;
        std::optional<Failure> failure;
        std::atomic<bool> stopping{false};  // after a failure the other threads stop at their next round
        const auto runStrand = [&](const std::vector<const Command*>& a_lines) {
            start.ArriveAndWait();
            for (std::uint32_t round = 0; round < a_command.number && !stopping.load(); ++round) {
                for (const Command* line : a_lines) {
                    std::optional<Failure> failed = RunHere(*line);
                    if (failed) {
                        if (failed->line == 0) {
                            failed->line = line->line;
                        }
                        const kestrova::MutexLock guard(failureLock);
                        if (!failure) {
                            failure = std::move(failed);
                        }
                        stopping.store(true);
                        done.Arrive();
                        return;
                    }
                }
            }
            done.Arrive();
        };
        const auto startTime = std::chrono::steady_clock::now();
        const std::vector<const Command*>* own = nullptr;
        for (const auto& [thread, lines] : strands) {
            if (thread == here) {
                own = &lines;
            } else {
                Thread(thread).Post([&runStrand, &lines = lines] { runStrand(lines); });
            }
        }
        if (own) {
            runStrand(*own);
        }
        done.Wait();
        const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - startTime);
        if (failure) {
            return failure;
        }
        char line[128];
        std::snprintf(line, sizeof line, "together: %u rounds on %zu threads in %.3f ms", a_command.number,
                      strands.size(), elapsed.count());
        if (!Quiet()) {
            Out(line);
        }
        return std::nullopt;
    }

    // The game thread of that name, started on first use.
    GameThread& Thread(const std::string& a_name)
    {
        const kestrova::MutexLock guard(m_lock);
        std::unique_ptr<GameThread>& thread = m_threads[a_name];
        if (!thread) {
            thread = std::make_unique<GameThread>();
            m_threadNames[thread->Id()] = a_name;
        }
        return *thread;
    }

    std::string CurrentThreadName()
    {
        const kestrova::MutexLock guard(m_lock);
        const auto found = m_threadNames.find(std::this_thread::get_id());
        return found == m_threadNames.end() ? std::string() : found->second;
    }

    // Quiet (inside repeat) is a matter of the thread that repeats.
    void SetQuiet(int a_change)
    {
        const kestrova::MutexLock guard(m_lock);
        m_quietDepth[std::this_thread::get_id()] += a_change;
    }

    bool Quiet()
    {
        const kestrova::MutexLock guard(m_lock);
        const auto found = m_quietDepth.find(std::this_thread::get_id());
        return found != m_quietDepth.end() && found->second > 0;
    }

    // Called under the world's lock, on the thread the record happened on.
    void Print(const hostgame::Record& a_record)
    {
        using Kind = hostgame::Record::Kind;
        const bool quiet = Quiet();
        if (a_record.kind == Kind::kComplaint) {
            // While repeating, each distinct complaint is shown once.
            const kestrova::MutexLock guard(m_lock);
            Once("game: error: " + a_record.text);
            return;
        }
        if (a_record.kind == Kind::kCaughtFault) {
            // The game goes on: a note, shown once while repeating, not an error.
            const kestrova::MutexLock guard(m_lock);
            Once("game: " + a_record.text);
            return;
        }
        if (a_record.kind == Kind::kMissingVariable) {
            // The suggestion comes from what the scenario set, not from the world (whose lock is held).
            const kestrova::MutexLock guard(m_lock);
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
        if (quiet) {
            return;
        }
        switch (a_record.kind) {
        case Kind::kConsoleLine:
            Out("> " + a_record.text);
            break;
        case Kind::kPapyrusCall:
            Out("papyrus: " + a_record.text);
            if (receiverError) {
                std::string where;
                {
                    const kestrova::MutexLock guard(m_lock);
                    where = Where();
                }
                Out("papyrus: error: " + where + ": " + *receiverError);
            }
            break;
        case Kind::kConsolePrint:
            Out("console: " + a_record.text);
            break;
        case Kind::kComplaint:
        case Kind::kMissingVariable:
        case Kind::kCaughtFault:
            break;
        }
    }

    hostgame::World& m_world;
    hostsfse::ScriptExtender& m_loader;
    std::optional<hostreceiver::ReceiverScript> m_receiver;
    std::string m_scenarioName = "stdin";  // set before the first command runs
    std::atomic<bool> m_quit{false};
    std::atomic<std::size_t> m_receiverFailures{0};
    // Taken last: also under the world's lock.
    kestrova::Mutex m_lock;
    bool m_loaded KESTROVA_GUARDED_BY(m_lock) = false;
    std::map<std::thread::id, std::size_t> m_lineRunning KESTROVA_GUARDED_BY(m_lock);  // the scenario line each thread runs
    // What the scenario made so far: the menus it named (and the game's own), and the variables it
    // set on each; the suggestions for typos come from here.
    std::set<std::string, std::less<>> m_menus KESTROVA_GUARDED_BY(m_lock){"GalaxyStarMapMenu", "MainMenu", "PauseMenu"};
    std::map<std::string, std::set<std::string, std::less<>>, std::less<>> m_variables KESTROVA_GUARDED_BY(m_lock);
    std::map<std::thread::id, int> m_quietDepth KESTROVA_GUARDED_BY(m_lock);
    std::set<std::string> m_quietComplaints KESTROVA_GUARDED_BY(m_lock);
    std::map<std::thread::id, std::string> m_threadNames KESTROVA_GUARDED_BY(m_lock);
    std::map<std::string, std::unique_ptr<GameThread>> m_threads KESTROVA_GUARDED_BY(m_lock);
};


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

// Runs the lines of a_input; stops at the first bad line unless a_interactive. The lines of a
// together block are gathered up to its end and run as one.
ExitCode RunLines(std::istream& a_input, const std::string& a_name, Interpreter& a_interpreter,
             const hostgame::World& a_world, bool a_interactive)
{
    std::string line;
    std::size_t number = 0;
    std::optional<Command> block;  // a together block being gathered
    while (true) {
        if (a_interactive) {
            std::fputs(block ? "together> " : "starfield> ", stdout);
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
        if (EndsInput(line) || (a_interactive && !block && (line == "exit" || line == "exit\r"))) {
            break;
        }
        ParsedLine parsed = ParseScenarioLine(line);
        std::optional<Failure> failure;
        if (!parsed.error.empty()) {
            failure = Failure{parsed.error, number};
        }
        std::optional<Command> ready;
        if (!failure && parsed.command) {
            Command& command = *parsed.command;
            command.line = number;
            if (block) {
                if (command.kind == Command::Kind::kEnd) {
                    if (block->body.empty()) {
                        failure = Failure{"together: the block has no lines", number};
                    } else {
                        ready = std::move(block);
                    }
                    block.reset();
                } else if (command.kind == Command::Kind::kTogether) {
                    failure = Failure{"together: a block cannot hold another", number};
                    block.reset();
                } else {
                    block->body.push_back(std::move(command));
                }
            } else if (command.kind == Command::Kind::kTogether) {
                block = std::move(command);
            } else {
                ready = std::move(command);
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
        Err(a_name + ":" + std::to_string(block->line) + ": error: together without end");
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
        Out(interpreter.LeaksLine());
    }
    if (status == ExitCode::kDone && a_options.strict) {
        return StrictVerdict(scriptMismatches, interpreter.ReceiverFailures());
    }
    return status;
}

}  // namespace hostapp
