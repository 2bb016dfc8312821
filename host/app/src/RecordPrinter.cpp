/*
 * Turns the world's records into the host's lines and, given a receiver script, checks Papyrus
 * calls against it. Print sorts records by kind; a console request leaves its fuel field per
 * thread, which NoteNoNumber later uses to find the text behind a call's missing number. m_lock
 * guards the check's state, the requests, the referrals and the failure count; findings are
 * gathered under it and told after it is released. Quiet mutes the plain lines while the counting
 * goes on, and Once keeps repeated notes to one.
 */
#include "RecordPrinter.h"

#include <string>
#include <utility>

#include "hostgame/ConsoleSyntax.h"
#include "hostreceiver/NearestName.h"
#include "hostreceiver/ReceiverReference.h"
#include "hostreceiver/SettingsCheck.h"

namespace hostapp {
namespace {

// The function Kestrova calls of that name, or null.
const hostreceiver::ReferenceCall* KestrovaCall(std::string_view a_function)
{
    for (const hostreceiver::ReferenceCall& call : hostreceiver::ReceiverReference()) {
        if (hostreceiver::SameName(call.function, a_function)) {
            return &call;
        }
    }
    return nullptr;
}

}  // namespace

// m_receiver and m_receiverFile are copied from a_check before it is moved into m_check. Members
// are initialised in the order the class declares them, so m_check has to stay declared after
// both.
RecordPrinter::RecordPrinter(Output& a_output, ScenarioNotes& a_notes,
                             std::optional<hostreceiver::ReceiverCheck> a_check)
    : m_output(a_output), m_notes(a_notes),
      m_receiver(a_check ? std::optional(a_check->Script()) : std::nullopt),
      m_receiverFile(a_check ? a_check->File() : std::string()), m_check(std::move(a_check))
{
}

void RecordPrinter::Tell(const std::vector<hostreceiver::ScriptFinding>& a_findings)
{
    for (const hostreceiver::ScriptFinding& finding : a_findings) {
        // Error neither counts copies nor asks for quiet, so a finding shows every time it is
        // returned, as FILE:12: error: TEXT.
        m_output.Error(m_receiverFile + ":" + std::to_string(finding.line) + (finding.error ? ": error: " : ": note: ") +
                       finding.text);
    }
}

void RecordPrinter::ReportReceiverScript()
{
    std::vector<hostreceiver::ScriptFinding> findings;
    {
        const kestrova::MutexLock guard(m_lock);
        if (m_check) {
            findings = m_check->Start();
        }
    }
    Tell(findings);
}

void RecordPrinter::NoteReload(std::optional<std::string> a_text)
{
    // Place and settings are worked out before the lock, which then covers only the check's own
    // state.
    const std::string where = m_notes.Where();
    const auto held = hostreceiver::ReadHeldSettings(a_text);
    std::vector<hostreceiver::ScriptFinding> findings;
    {
        const kestrova::MutexLock guard(m_lock);
        if (m_check) {
            findings = m_check->Reloaded(held, where);
        }
    }
    Tell(findings);
}

void RecordPrinter::NoteConsoleLine(const std::string& a_line)
{
    const hostgame::CommandLine command = hostgame::ParseCommandLine(a_line);
    if (!hostgame::EqualsIgnoringCase(command.name, hostreceiver::kRequestCommand)) {
        return;
    }
    const hostreceiver::FuelMeterField* field = nullptr;
    for (const hostreceiver::FuelMeterField* known : {&hostreceiver::kFuelAmount, &hostreceiver::kFuelData}) {
        if (hostgame::EqualsIgnoringCase(command.parameter, known->requestWord)) {
            field = known;
        }
    }
    const std::string where = m_notes.Where();
    std::vector<hostreceiver::ScriptFinding> findings;
    {
        const kestrova::MutexLock guard(m_lock);
        // Stored even when the word named neither field: null then replaces the field of this
        // thread's earlier request, which NoteNoNumber would otherwise still use.
        m_requested[std::this_thread::get_id()] = field;
        if (m_check) {
            findings = m_check->RequestSent(where);
        }
    }
    Tell(findings);
}

void RecordPrinter::NoteNoNumber(const hostgame::PapyrusCall& a_call)
{
    const hostreceiver::ReferenceCall* kestrova = KestrovaCall(a_call.function);
    if (!kestrova) {
        return;
    }
    const std::vector<std::size_t> arguments = hostreceiver::NoNumberArguments(a_call.arguments);
    if (arguments.empty()) {
        return;
    }
    // The request passes the field its word reads.
    const hostreceiver::FuelMeterField* requested = nullptr;
    // An empty iniKey marks a call that answers a request, so this thread's last request tells the
    // field. A typed call, or a thread without an entry, leaves it null.
    if (!a_call.typed && kestrova->iniKey.empty()) {
        const kestrova::MutexLock guard(m_lock);
        const auto found = m_requested.find(std::this_thread::get_id());
        requested = found == m_requested.end() ? nullptr : found->second;
    }
    const std::string called = a_call.script + "." + a_call.function;
    const std::string game = "the game's CGF passes 0.0 for it to the Float parameter";
    for (const std::size_t argument : arguments) {
        // An event passes the amount, then the data. A line the scenario typed carries its own
        // words: no fuel meter text gave them.
        const hostreceiver::FuelMeterField* field = requested;
        // Indexes count from 0: argument 0 of an event call is the amount and 1 the data. A later
        // one keeps requested, which is null for these calls, and so gets the general note below.
        if (!a_call.typed && !kestrova->iniKey.empty() && argument < 2) {
            field = argument == 0 ? &hostreceiver::kFuelAmount : &hostreceiver::kFuelData;
        }
        // An empty place, as when no field is known, leads to the second note, which names the
        // current command's line and the argument counted from 1.
        const std::string setAt =
            field ? m_notes.WhereSet(std::string(hostreceiver::kStarMapMenu), std::string(field->path)) : std::string();
        if (!setAt.empty()) {
            m_output.Once(setAt + ": note: the fuel meter's " + std::string(field->field) +
                          " text set here holds no number: Kestrova sends " + std::string(hostreceiver::kNoNumber) +
                          " in its place (to " + called + "), and " + game);
        } else {
            m_output.Once(m_notes.Where() + ": note: " + called + " gets " + std::string(hostreceiver::kNoNumber) +
                          " as argument " + std::to_string(argument + 1) +
                          ": Kestrova sends it for a fuel meter text that holds no number, and " + game);
        }
    }
}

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
        // Quiet mutes only the echo; the line is still noted, so requests are tracked inside a
        // repeat too.
        if (!m_output.Quiet()) {
            m_output.Print("> " + a_record.text);
        }
        NoteConsoleLine(a_record.text);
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
    if (!m_output.Quiet()) {
        m_output.Print("papyrus: " + a_record.text);
    }
    // Runs before the receiver is looked at, so a missing number is noted even without a receiver
    // script.
    NoteNoNumber(a_record.call);
    if (!m_receiver) {
        return;
    }
    std::optional<std::string> receiverError =
        hostreceiver::CheckCall(*m_receiver, a_record.call.script, a_record.call.function, a_record.call.arguments);
    if (!receiverError) {
        return;
    }
    const std::string called = a_record.call.script + "." + a_record.call.function;
    std::size_t toldAt = 0;
    bool referredBefore = false;
    {
        const kestrova::MutexLock guard(m_lock);
        // m_check is set whenever m_receiver is, as both come from the same constructor argument.
        // ToldAt gives 0 for a misfit not yet told at a script line; only those add to the failure
        // count.
        toldAt = m_check->ToldAt(a_record.call.script, a_record.call.function);
        if (toldAt != 0) {
            referredBefore = !m_referred.insert(toldAt).second;
        } else {
            ++m_receiverFailures;
        }
    }
    if (toldAt != 0) {
        // Told once, at the line to fix: its calls only point there.
        if (!referredBefore) {
            m_output.Once("papyrus: note: " + m_notes.Where() + ": " + called + " does not fit: see " + m_receiverFile +
                          ":" + std::to_string(toldAt) + " above");
        }
        return;
    }
    // A line the scenario typed names its script itself: the INI does not come into it.
    if (!a_record.call.typed && !m_saveLoadSent.load() && !m_receiver->scriptName.empty() &&
        !hostreceiver::SameName(m_receiver->scriptName, a_record.call.script)) {
        *receiverError += "; Kestrova reads sScriptName from Kestrova.ini at the first save or load (event "
                          "SaveLoadEvent), and the scenario has sent none yet";
    }
    // Comes after the count, so a quiet call still adds to ReceiverFailures.
    if (m_output.Quiet()) {
        return;
    }
    const std::size_t line = hostreceiver::CallLine(*m_receiver, a_record.call.script, a_record.call.function);
    m_output.Error("papyrus: error: " + m_notes.Where() + ": " + m_receiverFile + ":" + std::to_string(line) + ": " +
                   *receiverError);
}

void RecordPrinter::PrintRefusal(const hostgame::Record& a_record)
{
    std::string text = a_record.text;
    // One closing full stop is dropped so that the hints can follow after a semicolon.
    if (text.ends_with('.')) {
        text.pop_back();
    }
    const std::string_view command = a_record.refusedCommand;
    std::string_view meant;  // the command the line was meant to run
    // The request command itself was refused: there is nothing to suggest, but meant is set so
    // that the post-data-load hint below still applies.
    if (hostreceiver::SameName(command, hostreceiver::kRequestCommand)) {
        meant = hostreceiver::kRequestCommand;
    } else if (!command.empty()) {
        // Without a names function only the two names added below are candidates. An empty command
        // gets no suggestion.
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
    // The text holds the current line, so a refusal repeated by a loop shows once for that line,
    // even while quiet.
    m_output.Once(m_notes.Where() + ": error: console: " + text);
}

std::size_t RecordPrinter::ReceiverFailures()
{
    const kestrova::MutexLock guard(m_lock);
    return m_receiverFailures;
}

std::size_t RecordPrinter::ScriptFunctionErrors()
{
    const kestrova::MutexLock guard(m_lock);
    // Without a receiver script there is no check, and the count is 0.
    return m_check ? m_check->FunctionErrors() : 0;
}

std::size_t RecordPrinter::ScriptNameErrors()
{
    const kestrova::MutexLock guard(m_lock);
    return m_check ? m_check->NameErrors() : 0;
}

}  // namespace hostapp
