/*
 * Turns the script's mismatches, worked out once at construction, into errors and notes as they
 * become due during a run. Start reports the opening state; Reloaded and RequestSent each change
 * what is due and then return only the errors that this adds. All three go through TellDue, which
 * with TellName records what was told, so that an error is not repeated and ToldAt can trace a
 * failing call back to it.
 */
#include "hostreceiver/ReceiverCheck.h"

#include <algorithm>
#include <utility>

#include "hostbase/AsciiCase.h"
#include "hostreceiver/NearestName.h"

namespace hostreceiver {
namespace {

// The form in which m_toldNames keeps a script name: TellName inserts it and ToldAt looks it up,
// so both must fold case alike.
std::string LowerCase(std::string_view a_text)
{
    std::string lower(a_text);
    for (char& c : lower) {
        c = hostbase::LowerAscii(c);
    }
    return lower;
}

// The file's name without its folders and its .psc.
std::string_view ScriptFileName(std::string_view a_file)
{
    const std::size_t slash = a_file.find_last_of("/\\");
    if (slash != std::string_view::npos) {
        a_file.remove_prefix(slash + 1);
    }
    // The length must exceed 4, so a file called just ".psc" keeps its name instead of becoming
    // empty.
    if (a_file.size() > 4 && SameName(a_file.substr(a_file.size() - 4), ".psc")) {
        a_file.remove_suffix(4);
    }
    return a_file;
}

std::string SettingsLine(std::size_t a_line) { return std::string(kSettingsFile) + ":" + std::to_string(a_line); }

// Stable, so findings on one line keep the order they were added in: a name error stays ahead of
// the missing functions, which share the ScriptName line.
void SortByLine(std::vector<ScriptFinding>& a_findings)
{
    std::stable_sort(a_findings.begin(), a_findings.end(),
                     [](const ScriptFinding& a_a, const ScriptFinding& a_b) { return a_a.line < a_b.line; });
}

}  // namespace

// The reference check reads m_script, since a_script is already moved from; this relies on
// m_script being declared before m_mismatches. The script does not change afterwards, only which
// mismatches are due.
ReceiverCheck::ReceiverCheck(ReceiverScript a_script, std::string a_file, HeldSettings a_settings)
    : m_script(std::move(a_script)), m_file(std::move(a_file)), m_settings(std::move(a_settings)),
      m_mismatches(CheckAgainstReference(m_script))
{
}

bool ReceiverCheck::Due(const ReferenceCall& a_call) const
{
    // An empty iniKey marks the request, which no switch controls: it is due once the scenario has
    // sent it.
    return a_call.iniKey.empty() ? m_requestSent : m_settings.On(a_call.iniKey);
}

std::string ReceiverCheck::NotDueWhy(const ReferenceCall& a_call) const
{
    if (a_call.iniKey.empty()) {
        return "; not required until the scenario sends " + std::string(kRequestCommand);
    }
    // A switch is off only when the file sets it to 0, so there is a line to name here.
    return "; not required while " + SettingsLine(m_settings.Line(a_call.iniKey)) + " switches it off (" +
           std::string(a_call.iniKey) + "=0)";
}

void ReceiverCheck::TellName(std::vector<ScriptFinding>& a_findings, std::string_view a_due)
{
    const HeldSetting& held = m_settings.scriptName;
    // The name is recorded only when it differs, as the insert comes second. A reload that returns
    // to a name already told adds nothing.
    if (SameName(held.value, m_script.scriptName) || !m_toldNames.insert(LowerCase(held.value)).second) {
        return;
    }
    ++m_nameErrors;
    a_findings.push_back(
        {true, m_script.scriptNameLine,
         "ScriptName " + m_script.scriptName + " is not sScriptName " + held.value + " (" +
             (held.line != 0 ? SettingsLine(held.line)
                             : "its default: " + std::string(kSettingsFile) + " sets none") +
             "), the script Kestrova calls: every call goes to " + held.value +
             ".FUNCTION; make the two names the same" + std::string(a_due)});
}

void ReceiverCheck::TellDue(std::vector<ScriptFinding>& a_findings, const std::string& a_due)
{
    for (std::size_t i = 0; i < m_mismatches.size(); ++i) {
        const ScriptMismatch& mismatch = m_mismatches[i];
        // Told indexes are not removed, so an event switched off and on again is not reported
        // twice.
        if (Due(*mismatch.call) && !m_toldFunctions.contains(i)) {
            m_toldFunctions.insert(i);
            a_findings.push_back({true, mismatch.line, mismatch.text + a_due});
        }
    }
}

std::vector<ScriptFinding> ReceiverCheck::Start()
{
    std::vector<ScriptFinding> findings;
    const std::string_view fileName = ScriptFileName(m_file);
    if (!SameName(fileName, m_script.scriptName)) {
        // Counted as a name error but not entered in m_toldNames, so ToldAt does not trace calls
        // to it.
        ++m_nameErrors;
        findings.push_back({true, m_script.scriptNameLine,
                            "ScriptName " + m_script.scriptName + " is not the file's name " + std::string(fileName) +
                                ": the game's compiler takes the script " + m_script.scriptName + " only from " +
                                m_script.scriptName + ".psc"});
    }
    TellName(findings, "");
    TellDue(findings, "");
    std::vector<const ScriptMismatch*> lacking;  // for events switched off: one note for them all
    for (const ScriptMismatch& mismatch : m_mismatches) {
        // TellDue has just told these as errors; the rest become notes.
        if (Due(*mismatch.call)) {
            continue;
        }
        // A missing request function has no switch to name, so it gets a note of its own below.
        if (mismatch.missing && !mismatch.call->iniKey.empty()) {
            lacking.push_back(&mismatch);
        } else {
            findings.push_back({false, mismatch.line, mismatch.text + NotDueWhy(*mismatch.call)});
        }
    }
    if (!lacking.empty()) {
        std::string names;
        std::string switches;
        for (const ScriptMismatch* mismatch : lacking) {
            const bool last = mismatch == lacking.back();
            // Three names are joined as "A, B and C", two as "A and B".
            names += (names.empty() ? "" : last ? " and " : ", ") + std::string(mismatch->call->function);
            switches += (switches.empty() ? "" : ", ") + std::string(mismatch->call->iniKey) + "=0 at line " +
                        std::to_string(m_settings.Line(mismatch->call->iniKey));
        }
        findings.push_back({false, m_script.scriptNameLine,
                            "the script lacks " + names + ": not required while " + std::string(kSettingsFile) +
                                " switches off " + (lacking.size() == 1 ? "its event (" : "their events (") +
                                switches + ")"});
    }
    SortByLine(findings);
    return findings;
}

std::vector<ScriptFinding> ReceiverCheck::Reloaded(HeldSettings a_settings, std::string_view a_where)
{
    // The new settings must be in place first: TellName and TellDue both judge by m_settings.
    m_settings = std::move(a_settings);
    const std::string due = "; due from " + std::string(a_where) + " on, where Kestrova read " +
                            std::string(kSettingsFile) + " (event SaveLoadEvent)";
    std::vector<ScriptFinding> findings;
    TellName(findings, due);
    TellDue(findings, due);
    SortByLine(findings);
    return findings;
}

std::vector<ScriptFinding> ReceiverCheck::RequestSent(std::string_view a_where)
{
    // Stays set for the rest of the run, so sending the request again finds nothing new to tell.
    m_requestSent = true;
    std::vector<ScriptFinding> findings;
    TellDue(findings, "; due from " + std::string(a_where) + " on, which sends " + std::string(kRequestCommand));
    // No sort is needed, since TellDue walks m_mismatches, which is already in line order.
    return findings;
}

std::size_t ReceiverCheck::ToldAt(std::string_view a_calledScript, std::string_view a_function) const
{
    if (!SameName(a_calledScript, m_script.scriptName)) {
        // A call to another script is explained only if that name was told as a wrong sScriptName;
        // otherwise the error is the call's own.
        return m_toldNames.contains(LowerCase(a_calledScript)) ? m_script.scriptNameLine : 0;
    }
    for (const std::size_t told : m_toldFunctions) {
        if (SameName(m_mismatches[told].call->function, a_function)) {
            return m_mismatches[told].line;
        }
    }
    return 0;
}

}  // namespace hostreceiver
