#include "RecordPrinter.h"

#include <string>

#include "hostreceiver/NearestName.h"

namespace hostapp {

void RecordPrinter::Print(const hostgame::Record& a_record)
{
    using Kind = hostgame::Record::Kind;
    switch (a_record.kind) {
    case Kind::kComplaint:
        m_output.Once("game: error: " + a_record.text);
        return;
    case Kind::kCaughtFault:
        // The game goes on: a note, shown once while repeating, not an error.
        m_output.Once("game: " + a_record.text);
        return;
    case Kind::kMissingVariable:
        // The suggestion comes from what the scenario set, not from the world (whose lock is held).
        m_output.Once("game: " + a_record.menu + " has no variable " + a_record.text + " (a plug-in read it)" +
                      m_notes.NearestVariable(a_record.menu, a_record.text));
        return;
    case Kind::kConsoleLine:
        if (!m_output.Quiet()) {
            m_output.Print("> " + a_record.text);
        }
        return;
    case Kind::kConsolePrint:
        if (!m_output.Quiet()) {
            m_output.Print("console: " + a_record.text);
        }
        return;
    case Kind::kPapyrusCall:
        break;
    }
    std::optional<std::string> receiverError;
    if (m_receiver) {
        receiverError = hostreceiver::CheckCall(*m_receiver, a_record.call.script, a_record.call.function,
                                                a_record.call.arguments);
        if (receiverError) {
            if (!m_saveLoadSent.load() && !m_receiver->scriptName.empty() &&
                !hostreceiver::SameName(m_receiver->scriptName, a_record.call.script)) {
                *receiverError += "; Kestrova reads sScriptName from Kestrova.ini at the first save or load (event "
                                  "SaveLoadEvent), and the scenario has sent none yet";
            }
            const kestrova::MutexLock guard(m_lock);
            ++m_receiverFailures;
        }
    }
    if (m_output.Quiet()) {
        return;
    }
    m_output.Print("papyrus: " + a_record.text);
    if (receiverError) {
        const std::size_t line = hostreceiver::CallLine(*m_receiver, a_record.call.script, a_record.call.function);
        m_output.Error("papyrus: error: " + m_notes.Where() + ": " + m_receiverFile + ":" + std::to_string(line) +
                       ": " + *receiverError);
    }
}

std::size_t RecordPrinter::ReceiverFailures()
{
    const kestrova::MutexLock guard(m_lock);
    return m_receiverFailures;
}

}  // namespace hostapp
