#pragma once
// The host's printer of what the game records: console lines, Papyrus calls (each checked against
// the receiver script), console prints, the game's complaints and the faults it caught. Needs no
// operating system.

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Output.h"
#include "ScenarioNotes.h"
#include "diag/Mutex.h"
#include "hostgame/Records.h"
#include "hostreceiver/ReceiverCheck.h"
#include "hostreceiver/ReceiverReference.h"
#include "hostreceiver/ReceiverScript.h"

namespace hostapp {

class RecordPrinter {
public:
    // a_check: the receiver script every Papyrus call is checked against, and its check whole;
    // none: no check.
    RecordPrinter(Output& a_output, ScenarioNotes& a_notes, std::optional<hostreceiver::ReceiverCheck> a_check);

    // Prints a_record, quietly inside repeat (complaints and notes once each), and checks a
    // Papyrus call against the receiver script, also inside repeat: a call that does not fit gets
    // "papyrus: error: SCENARIO:LINE: FILE.psc:LINE: ..." on standard error, naming the line to fix
    // on both sides, unless an error of the script whole spoils it (then one note for the first
    // call that error's line spoils, naming it, and the call is not counted). A stof_exception that
    // Kestrova sends for a fuel text with no number gets a note at the scenario line that set the
    // text (or the call's). A KestrovaRequestCallback line makes OnRequestedCallback due. Called
    // under the world's lock, on the thread the record happened on.
    void Print(const hostgame::Record& a_record) KESTROVA_EXCLUDES(m_lock);

    // Before the scenario: the receiver script checked whole against the settings the run starts
    // with, "FILE.psc:LINE: error: ..." or "note: ..." on standard error. Once.
    void ReportReceiverScript() KESTROVA_EXCLUDES(m_lock);

    // The scenario sent a save or load (SaveLoadEvent), at which Kestrova reads Kestrova.ini: a call
    // to another script than the receiver's before the first one gets a hint that the file's
    // sScriptName is not read yet. Any thread.
    void NoteSaveLoad() noexcept { m_saveLoadSent.store(true); }

    // Whether calls are checked against a receiver script (--receiver). Any thread.
    [[nodiscard]] bool ChecksReceiver() const noexcept { return m_receiver.has_value(); }

    // Kestrova reloaded its settings from a_text, the file's text (none: no file), at the calling
    // thread's line: the errors of the receiver script this makes due are told. Any thread.
    void NoteReload(std::optional<std::string> a_text) KESTROVA_EXCLUDES(m_lock);

    // The scenario sent the post-data-load message, at which Kestrova installs its command: a
    // KestrovaRequestCallback refused before it says so. Any thread.
    void NotePostDataLoad() noexcept { m_postDataLoadSent.store(true); }

    // The names the console knows, for the nearest one to a command it does not know: called while
    // printing, under the world's lock, so it must not enter the world. Set before the first record.
    void SetCommandNames(std::function<std::vector<std::string_view>()> a_names) { m_commandNames = std::move(a_names); }

    // Calls found not to fit the receiver script so far (not those an error of the script whole
    // spoils).
    [[nodiscard]] std::size_t ReceiverFailures() KESTROVA_EXCLUDES(m_lock);
    // Errors of the script whole told so far: functions Kestrova calls, and the script's name.
    [[nodiscard]] std::size_t ScriptFunctionErrors() KESTROVA_EXCLUDES(m_lock);
    [[nodiscard]] std::size_t ScriptNameErrors() KESTROVA_EXCLUDES(m_lock);

private:
    // "FILE.psc:LINE: error: TEXT" for each finding, on standard error (the errors also while quiet).
    void Tell(const std::vector<hostreceiver::ScriptFinding>& a_findings);
    // The line of a KestrovaRequestCallback the calling thread runs: due OnRequestedCallback, and
    // the field its reply reads.
    void NoteConsoleLine(const std::string& a_line) KESTROVA_EXCLUDES(m_lock);
    // Notes for the stof_exception arguments of a call to a function Kestrova calls.
    void NoteNoNumber(const hostgame::PapyrusCall& a_call) KESTROVA_EXCLUDES(m_lock);
    // "SCENARIO:LINE: error: console: ..." for a line the console refused, with the command meant.
    void PrintRefusal(const hostgame::Record& a_record);

    Output& m_output;
    ScenarioNotes& m_notes;
    const std::optional<hostreceiver::ReceiverScript> m_receiver;  // read only: any thread
    const std::string m_receiverFile;
    std::atomic<bool> m_saveLoadSent{false};
    std::atomic<bool> m_postDataLoadSent{false};
    std::function<std::vector<std::string_view>()> m_commandNames;
    kestrova::Mutex m_lock;
    std::optional<hostreceiver::ReceiverCheck> m_check KESTROVA_GUARDED_BY(m_lock);
    std::size_t m_receiverFailures KESTROVA_GUARDED_BY(m_lock) = 0;
    std::set<std::size_t> m_referred KESTROVA_GUARDED_BY(m_lock);  // the script's lines calls were referred to
    // The field the last request of each thread reads (null: a word Kestrova does not take).
    std::map<std::thread::id, const hostreceiver::FuelMeterField*> m_requested KESTROVA_GUARDED_BY(m_lock);
};

}  // namespace hostapp
