#pragma once
// The host's printer of what the game records: console lines, Papyrus calls (each checked against
// the receiver script), console prints, the game's complaints and the faults it caught. Needs no
// operating system.

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Output.h"
#include "ScenarioNotes.h"
#include "diag/Mutex.h"
#include "hostgame/Records.h"
#include "hostreceiver/ReceiverScript.h"

namespace hostapp {

class RecordPrinter {
public:
    // a_receiver: the script every Papyrus call is checked against; none: no check. a_receiverFile:
    // its file as its errors name it ("Kestrova.psc").
    RecordPrinter(Output& a_output, ScenarioNotes& a_notes, std::optional<hostreceiver::ReceiverScript> a_receiver,
                  std::string a_receiverFile = "receiver.psc")
        : m_output(a_output), m_notes(a_notes), m_receiver(std::move(a_receiver)),
          m_receiverFile(std::move(a_receiverFile))
    {
    }

    // Prints a_record, quietly inside repeat (complaints and notes once each), and checks a
    // Papyrus call against the receiver script, also inside repeat: a call that does not fit gets
    // "papyrus: error: SCENARIO:LINE: FILE.psc:LINE: ..." on standard error, naming the line to fix
    // on both sides. Called under the world's lock,
    // on the thread the record happened on.
    void Print(const hostgame::Record& a_record) KESTROVA_EXCLUDES(m_lock);

    // The scenario sent a save or load (SaveLoadEvent), at which Kestrova reads Kestrova.ini: a call
    // to another script than the receiver's before the first one gets a hint that the file's
    // sScriptName is not read yet. Any thread.
    void NoteSaveLoad() noexcept { m_saveLoadSent.store(true); }

    // The scenario sent the post-data-load message, at which Kestrova installs its command: a
    // KestrovaRequestCallback refused before it says so. Any thread.
    void NotePostDataLoad() noexcept { m_postDataLoadSent.store(true); }

    // The names the console knows, for the nearest one to a command it does not know: called while
    // printing, under the world's lock, so it must not enter the world. Set before the first record.
    void SetCommandNames(std::function<std::vector<std::string_view>()> a_names) { m_commandNames = std::move(a_names); }

    // Calls found not to fit the receiver script so far.
    [[nodiscard]] std::size_t ReceiverFailures() KESTROVA_EXCLUDES(m_lock);

private:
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
    std::size_t m_receiverFailures KESTROVA_GUARDED_BY(m_lock) = 0;
};

}  // namespace hostapp
