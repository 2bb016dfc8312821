#include "RecordPrinter.h"

#include <string>

#include "hostreceiver/NearestName.h"
#include "hostreceiver/ReceiverReference.h"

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
        // Told from what the scenario set, not from the world (whose lock is held).
        m_notes.NoteMissingRead(a_record.menu, a_record.text);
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
        if (a_record.refused) {
            PrintRefusal(a_record);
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
            // A line the scenario typed names its script itself: the INI does not come into it.
            if (!a_record.call.typed && !m_saveLoadSent.load() && !m_receiver->scriptName.empty() &&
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

void RecordPrinter::PrintRefusal(const hostgame::Record& a_record)
{
    std::string text = a_record.text;
    if (text.ends_with('.')) {
        text.pop_back();
    }
    const std::string_view command = a_record.refusedCommand;
    std::string_view meant;  // the command the line was meant to run
    if (hostreceiver::SameName(command, hostreceiver::kRequestCommand)) {
        meant = hostreceiver::kRequestCommand;
    } else if (!command.empty()) {
        std::vector<std::string_view> names = m_commandNames ? m_commandNames() : std::vector<std::string_view>();
        names.push_back("CGF");
        names.push_back(hostreceiver::kRequestCommand);  // installed at the post-data-load message
        if (const auto nearest = hostreceiver::NearestName(command, names)) {
            meant = *nearest;
            text += "; did you mean " + std::string(meant) + "?";
        }
    }
    if (meant == hostreceiver::kRequestCommand && !m_postDataLoadSent.load()) {
        text += "; Kestrova installs " + std::string(hostreceiver::kRequestCommand) +
                " at the post-data-load message (message 2, which boot sends after load), and the scenario has sent "
                "none yet";
    }
    m_output.Once(m_notes.Where() + ": error: console: " + text);
}

std::size_t RecordPrinter::ReceiverFailures()
{
    const kestrova::MutexLock guard(m_lock);
    return m_receiverFailures;
}

}  // namespace hostapp
