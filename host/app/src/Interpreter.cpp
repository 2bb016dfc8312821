/*
 * Runs scenario commands: Run records the line for the notes, and RunHere dispatches to the
 * command's own Run, which can call back into this class. RunOn and RunTogether hand work to game
 * threads and wait on gates, so the locals their jobs capture outlive those jobs. World records
 * reach the printer through a listener set for the object's lifetime. Load and the Note functions
 * leave atomics (loaded, message 2 sent, line and reach of the last SaveLoadEvent) from which
 * NoteEvent and SettingsLines say why nothing happened.
 */
#include "Interpreter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <variant>
#include <vector>

#include "HostSystem.h"
#include "SettingsReport.h"
#include "hostsfse/SystemError.h"

namespace hostapp {
namespace {

const std::string kMainThread = "main";

// The thread a line of a together block runs on.
const std::string& StrandOf(const Command& a_command)
{
    const auto* on = std::get_if<OnCommand>(&a_command);
    return on ? on->thread : kMainThread;
}

}  // namespace

Interpreter::Interpreter(hostgame::World& a_world, hostsfse::ScriptExtender& a_loader,
                         std::optional<hostreceiver::ReceiverCheck> a_receiver)
    : m_world(a_world),
      m_loader(a_loader),
      m_printer(m_output, m_notes, std::move(a_receiver))
{
    m_world.SetRecording(false);  // the printer prints; nothing needs keeping
    m_printer.SetCommandNames([this] {
        // The names are the game's or a plug-in's, kept for the whole process.
        std::vector<std::string_view> names;
        for (const RE::Script::SCRIPT_FUNCTION& record : m_world.CommandTable()) {
            if (record.functionName) {
                names.emplace_back(record.functionName);
            }
        }
        return names;
    });
    m_world.SetListener([this](const hostgame::Record& a_record) { m_printer.Print(a_record); });
}

// The listener captures this, so it goes first; jobs still queued then run without printing their
// world records, and Stop ends the threads while the members those jobs use still exist.
Interpreter::~Interpreter()
{
    m_world.SetListener({});
    m_threads.Stop();
}

Outcome Interpreter::Run(const ScenarioLine& a_line)
{
    m_notes.SetLine(a_line.number);
    return RunHere(a_line.command);
}

Outcome Interpreter::RunHere(const Command& a_command)
{
    return std::visit([this](const auto& a_kind) { return a_kind.Run(*this); },
                      static_cast<const CommandKinds&>(a_command));
}

void Interpreter::Print(std::string_view a_text)
{
    // Two lines with a closing line end print as two lines, not three; an empty line in the middle
    // is kept, and empty text prints nothing.
    while (!a_text.empty()) {
        const std::size_t end = a_text.find('\n');
        m_output.Print(std::string(a_text.substr(0, end)));
        a_text = end == std::string_view::npos ? std::string_view() : a_text.substr(end + 1);
    }
}

void Interpreter::NoteEvent(std::string_view a_name, std::size_t a_reached)
{
    if (a_name == "SaveLoadEvent") {
        m_printer.NoteSaveLoad();
        m_saveLoadLine.store(m_notes.Line());
        m_saveLoadReached.store(a_reached);
        // Kestrova reads its settings at a save or load its sink hears, unless one of these menus
        // is open; only the receiver check needs to follow it.
        if (m_printer.ChecksReceiver() && a_reached != 0 && !m_world.IsMenuOpen("MainMenu") &&
            !m_world.IsMenuOpen("PauseMenu")) {
            // The reason is dropped: a file that cannot be read goes on to NoteReload as no text.
            std::string reason;
            m_printer.NoteReload(ReadWholeFile(SettingsFilePath(), reason));
        }
    }
    if (a_reached != 0) {
        return;
    }
    const std::string what = "event: " + std::string(a_name) + " reached no sink of any plug-in: ";
    // The first missing step is the one named: loading, then message 2, then a plug-in that
    // registers.
    if (!m_loaded.load()) {
        m_notes.NoteSlip(what + "no plug-in is loaded yet (boot loads them and sends message 2, the post-data-load "
                                "message, at which Kestrova registers its sinks)");
    } else if (!m_postDataLoadSent.load()) {
        m_notes.NoteSlip(what + "Kestrova registers its sinks at message 2 (the post-data-load message), and the "
                                "scenario has sent none since load (boot sends it after load)");
    } else {
        m_notes.NoteSlip(what + "none registered one at message 2 (the sfse: lines above say which plug-ins loaded)");
    }
}

void Interpreter::NoteMessage(std::uint32_t a_type)
{
    if (a_type == SFSE::MessagingInterface::kPostDataLoad) {
        m_postDataLoadSent.store(true);
        m_printer.NotePostDataLoad();
    }
}

Outcome Interpreter::Load()
{
    // exchange tests and sets in one step, so of two threads loading at once only one gets
    // through.
    if (m_loaded.exchange(true)) {
        m_output.Once("sfse: the plug-ins are already loaded");
        return {};
    }
    m_loader.LoadPlugins();
    const auto& options = m_loader.Options();
    const auto& skipped = m_loader.Skipped();
    if (options.plugin && !skipped.empty() && skipped.back().unloadable) {
        return Failure{"--plugin " + hostsfse::PathText(*options.plugin) + ": " + skipped.back().reason, 0,
                       hostbase::ExitCode::kPluginUnloadable};
    }
    return {};
}

Outcome Interpreter::RunOn(const std::string& a_thread, const Command& a_command)
{
    // Posting to the calling thread's own queue and then waiting would never end, since the job
    // could only start after the wait.
    if (a_thread == m_threads.CurrentName()) {
        return RunHere(a_command);
    }
    Outcome failure;
    Gate done(1);
    const bool quiet = Quiet();  // a command repeated quietly stays quiet on its own thread
    const std::size_t line = m_notes.Line();
    m_threads.Thread(a_thread).Post([&] {
        m_notes.SetLine(line);
        SetQuiet(quiet ? +1 : 0);
        failure = RunHere(a_command);
        SetQuiet(quiet ? -1 : 0);
        // Arrive comes last: it lets the waiting caller return, and the locals captured here go
        // with it.
        done.Arrive();
    });
    done.Wait();
    return failure;
}

Outcome Interpreter::RunTogether(const TogetherCommand& a_block)
{
    // One strand per thread, its lines in the block's order: lines for A, main, A and B make 3
    // strands, with A holding two lines. Each strand must arrive once at both gates.
    std::map<std::string, std::vector<const ScenarioLine*>> strands;
    for (const ScenarioLine& line : a_block.body) {
        strands[StrandOf(line.command)].push_back(&line);
    }
    const std::string here = m_threads.CurrentName();
    Gate start(strands.size());
    Gate done(strands.size());
    kestrova::Mutex failureLock;
    Outcome failure;
    std::atomic<bool> stopping{false};  // after a failure the other threads stop at their next round
    const auto runStrand = [&](const std::vector<const ScenarioLine*>& a_lines) {
        start.ArriveAndWait();
        for (std::uint32_t round = 0; round < a_block.rounds && !stopping.load(); ++round) {
            for (const ScenarioLine* line : a_lines) {
                Outcome failed = Run(*line);
                if (failed) {
                    if (failed->line == 0) {
                        failed->line = line->number;
                    }
                    // Several strands can fail; the first to take the lock sets the result, and
                    // later failures are dropped.
                    const kestrova::MutexLock guard(failureLock);
                    if (!failure) {
                        failure = std::move(failed);
                    }
                    stopping.store(true);
                    // A failing strand must still arrive, or the wait on done would never end.
                    done.Arrive();
                    return;
                }
            }
        }
        done.Arrive();
    };
    const auto startTime = std::chrono::steady_clock::now();
    // The caller's own strand runs after the others are posted: run inside the loop, it would
    // block at the start gate for threads that have no job yet.
    const std::vector<const ScenarioLine*>* own = nullptr;
    for (const auto& [thread, lines] : strands) {
        if (thread == here) {
            own = &lines;
        } else {
            m_threads.Thread(thread).Post([&runStrand, &lines = lines] { runStrand(lines); });
        }
    }
    if (own) {
        runStrand(*own);
    }
    done.Wait();
    const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - startTime);
    // Every strand has arrived by now, so failure is read without its lock.
    if (failure) {
        return failure;
    }
    char line[128];
    std::snprintf(line, sizeof line, "together: %u rounds on %zu threads in %.3f ms", a_block.rounds, strands.size(),
                  elapsed.count());
    if (!Quiet()) {
        Print(line);
    }
    return {};
}

Outcome Interpreter::ReplaceFile(const std::string& a_from, const std::string& a_to)
{
    std::string reason = ReplaceWholeFile(a_from, a_to);
    if (reason.empty()) {
        return {};
    }
    return Failure{"copy: cannot replace " + a_to + " with " + a_from + " (" + reason + ")"};
}

std::string Interpreter::MemoryLine() { return ProcessMemoryLine(); }

std::string Interpreter::SettingsLines()
{
    // The first plug-in whose log yields settings wins; one that did not load, has no log path or
    // whose log cannot be read counts as having none.
    for (const hostsfse::LoadedPlugin& plugin : m_loader.Plugins()) {
        const auto path = plugin.loadSucceeded ? hostsfse::PluginLogPath(plugin.name) : std::nullopt;
        std::string reason;
        const auto log = path ? ReadWholeFile(*path, reason) : std::nullopt;
        const std::vector<std::string> settings = log ? LastSettingsReload(*log) : std::vector<std::string>();
        if (!settings.empty()) {
            std::string lines;
            for (const std::string& setting : settings) {
                lines += (lines.empty() ? "settings: " : "\nsettings: ") + setting;
            }
            return lines;
        }
    }
    const auto& plugins = m_loader.Plugins();
    // none_of is true for an empty list too, so this also covers a loader with no plug-ins listed;
    // LoadRan then picks the wording.
    if (std::none_of(plugins.begin(), plugins.end(),
                     [](const hostsfse::LoadedPlugin& a_plugin) { return a_plugin.loadSucceeded; })) {
        return m_loader.LoadRan() ? "settings: nothing read: no plug-in was loaded (the sfse: lines above say why)"
                                  : "settings: nothing read: no plug-in is loaded yet (load or boot loads them)";
    }
    const std::size_t saveLoad = m_saveLoadLine.load();
    if (saveLoad == 0) {
        return "settings: not read yet: Kestrova reads Kestrova.ini at each save or load (event SaveLoadEvent), and "
               "the scenario has sent none";
    }
    const std::string where = m_notes.Where();
    // Where gives NAME:LINE for the current command; the part up to the last colon is kept and the
    // event's line put in, so s.txt:40 with the event at 12 becomes s.txt:12.
    const std::string at = where.substr(0, where.rfind(':') + 1) + std::to_string(saveLoad);
    if (m_saveLoadReached.load() == 0) {
        return "settings: not read: the SaveLoadEvent at " + at +
               " reached no sink (Kestrova registers its sinks at message 2)";
    }
    return "settings: no reload logged: the SaveLoadEvent at " + at +
           " reached a sink, and Kestrova reloads only while neither MainMenu nor PauseMenu is open";
}

}  // namespace hostapp
