#pragma once
// The scenario's interpreter: runs each command on its game thread, in the rooms it owns (the
// output, the scenario's notes, the record printer, the game threads), against the game world and
// the script extender. The commands themselves (hostapp/Commands.h) run against the members
// below "what the commands run with".

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "GameThreads.h"
#include "Output.h"
#include "RecordPrinter.h"
#include "ScenarioNotes.h"
#include "hostapp/Commands.h"
#include "hostgame/World.h"
#include "hostreceiver/ReceiverCheck.h"
#include "hostsfse/ScriptExtender.h"

namespace hostapp {

// Made on the thread that reads the scenario, which is the game's main thread; the members may be
// called from any game thread, as the commands run there.
class Interpreter {
public:
    // Prints every record of a_world from now on (nothing is kept), checking Papyrus calls against
    // the receiver script of a_receiver when there is one.
    Interpreter(hostgame::World& a_world, hostsfse::ScriptExtender& a_loader,
                std::optional<hostreceiver::ReceiverCheck> a_receiver);
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;
    // Stops printing the world's records, then ends the game threads once their queues have run.
    ~Interpreter();

    // The scenario's name as its errors show it ("s.txt", "stdin"): receiver errors and notes name
    // "NAME:LINE", the line of the command that caused them.
    void SetScenarioName(std::string a_name) { m_notes.SetScenarioName(std::move(a_name)); }

    // Runs a_line's command on the calling thread (its own "on" hands it to another and waits);
    // what failed, if anything.
    Outcome Run(const ScenarioLine& a_line);

    // How often each line shown once came, for the lines that came more than once (Output).
    void ReportRepeats() { m_output.ReportRepeats(); }

    // Calls found not to fit the receiver script, counted also inside repeat.
    [[nodiscard]] std::size_t ReceiverFailures() { return m_printer.ReceiverFailures(); }

    // The receiver script checked whole, before the scenario runs (RecordPrinter).
    void ReportReceiverScript() { m_printer.ReportReceiverScript(); }
    // Its errors told in the run: of functions Kestrova calls, and of the script's name.
    [[nodiscard]] std::size_t ScriptFunctionErrors() { return m_printer.ScriptFunctionErrors(); }
    [[nodiscard]] std::size_t ScriptNameErrors() { return m_printer.ScriptNameErrors(); }
    // The scenario lines that reached nothing of Kestrova's, each noted at its line.
    [[nodiscard]] std::size_t Slips() { return m_notes.Slips(); }

    // --- what the commands run with ---------------------------------------------------------------

    [[nodiscard]] hostgame::World& World() noexcept { return m_world; }
    [[nodiscard]] hostsfse::ScriptExtender& Loader() noexcept { return m_loader; }
    [[nodiscard]] ScenarioNotes& Notes() noexcept { return m_notes; }

    // Whether the calling thread is quiet (inside repeat), and its change (+1 as a repeat begins).
    [[nodiscard]] bool Quiet() { return m_output.Quiet(); }
    void SetQuiet(int a_change) { m_output.SetQuiet(a_change); }

    // The scenario delivered the event a_name, which reached a_reached sinks: one that reached none
    // is a slip, noted with what would register one; at a SaveLoadEvent a sink heard with neither
    // the main menu nor the pause menu open, Kestrova reloads Kestrova.ini, and the receiver check
    // holds what it read.
    void NoteEvent(std::string_view a_name, std::size_t a_reached);

    // The scenario sent the script extender's message of type a_type.
    void NoteMessage(std::uint32_t a_type);

    // Each line of a_text on standard output.
    void Print(std::string_view a_text);

    // The script extender loads the plug-ins, once per run: a second load only complains (once
    // inside repeat); a --plugin DLL that cannot be loaded stops the run with its own exit code.
    Outcome Load();

    // The reader takes no more lines once a quit ran, and a repeat stops.
    void Quit() noexcept { m_quit.store(true); }
    [[nodiscard]] bool QuitRequested() const noexcept { return m_quit.load(); }

    // Runs a_command on the calling thread.
    Outcome RunHere(const Command& a_command);

    // Runs a_command on the game thread a_thread and waits for it, with the calling thread's line
    // and quiet; on the calling thread when that is a_thread.
    Outcome RunOn(const std::string& a_thread, const Command& a_command);

    // Every thread named in the block runs its lines in order, a_block.rounds times; all start
    // together, and the block ends when the last is done. The calling thread runs the main
    // thread's lines itself.
    Outcome RunTogether(const TogetherCommand& a_block);

    // Replaces a_to by a copy of a_from in one step, paths relative to the game folder.
    Outcome ReplaceFile(const std::string& a_from, const std::string& a_to);

    // "settings: KEY=VALUE" for each setting the last reload logged, in the log file of the first
    // loaded plug-in whose log holds one; else one line saying why nothing was read: no plug-in
    // loaded, no save or load sent, none heard, or heard and no reload logged.
    [[nodiscard]] std::string SettingsLines();

    // The process's memory: "memory: private bytes N, committed private bytes M".
    [[nodiscard]] std::string MemoryLine();

private:
    hostgame::World& m_world;
    hostsfse::ScriptExtender& m_loader;
    Output m_output;
    ScenarioNotes m_notes{m_output};
    RecordPrinter m_printer;
    std::atomic<bool> m_loaded{false};
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_postDataLoadSent{false};
    std::atomic<std::size_t> m_saveLoadLine{0};      // the last SaveLoadEvent's line; 0: none sent
    std::atomic<std::size_t> m_saveLoadReached{0};   // how many sinks it reached
    GameThreads m_threads;  // last: ended first, while the rooms its jobs use still exist
};

}  // namespace hostapp
