#pragma once
// The receiver script checked whole through a run: against what Kestrova calls with the settings
// it holds, which a reload changes, and the request once the scenario sends it. Each mistake is
// told once, at the script's line to fix; the calls it spoils refer to that line. Needs no
// operating system; not thread-safe (the host's record printer guards it).

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "hostreceiver/ReceiverReference.h"
#include "hostreceiver/ReceiverScript.h"
#include "hostreceiver/SettingsCheck.h"

namespace hostreceiver {

// One thing to tell of the script: "FILE:LINE: error: TEXT" or a note.
struct ScriptFinding {
    bool error = false;
    std::size_t line = 0;
    std::string text;
};

class ReceiverCheck {
public:
    // a_file: the .psc as given on the command line (its name must be the ScriptName);
    // a_settings: what the run starts with (ReadHeldSettings of the Kestrova.ini there, or of none).
    ReceiverCheck(ReceiverScript a_script, std::string a_file, HeldSettings a_settings);

    [[nodiscard]] const ReceiverScript& Script() const noexcept { return m_script; }
    [[nodiscard]] const std::string& File() const noexcept { return m_file; }

    // Before the scenario: a file name that is not the ScriptName, a ScriptName that is not
    // sScriptName, and each function Kestrova calls that the script lacks or declares otherwise:
    // an error when Kestrova calls it with these settings, else a note (an event switched off, the
    // request before the scenario sends one; the functions the script lacks for events switched
    // off in one note). In line order.
    std::vector<ScriptFinding> Start();

    // Kestrova reloaded its settings at a_where ("s.txt:7") and now holds a_settings: the errors
    // this makes due that were not told yet.
    std::vector<ScriptFinding> Reloaded(HeldSettings a_settings, std::string_view a_where);

    // The scenario sent KestrovaRequestCallback at a_where: OnRequestedCallback is due from now on.
    std::vector<ScriptFinding> RequestSent(std::string_view a_where);

    // For a call to a_calledScript.a_function that does not fit: the line of an error told of the
    // whole script that it comes from (a ScriptName that is not that sScriptName, the function's
    // own), or 0 when the call's error is its own.
    [[nodiscard]] std::size_t ToldAt(std::string_view a_calledScript, std::string_view a_function) const;

    // Errors told so far: of functions, and of the script's name.
    [[nodiscard]] std::size_t FunctionErrors() const noexcept { return m_toldFunctions.size(); }
    [[nodiscard]] std::size_t NameErrors() const noexcept { return m_nameErrors; }

private:
    [[nodiscard]] bool Due(const ReferenceCall& a_call) const;
    // Why a_call is not due now, for a note: "; not required while ... switches it off".
    [[nodiscard]] std::string NotDueWhy(const ReferenceCall& a_call) const;
    // The error for a sScriptName other than the ScriptName, once for each name; nothing when they agree.
    void TellName(std::vector<ScriptFinding>& a_findings, std::string_view a_due);
    // The errors of the mismatches due now and not yet told, each with a_due after its text.
    void TellDue(std::vector<ScriptFinding>& a_findings, const std::string& a_due);

    ReceiverScript m_script;
    std::string m_file;
    HeldSettings m_settings;
    bool m_requestSent = false;
    std::vector<ScriptMismatch> m_mismatches;
    std::set<std::size_t> m_toldFunctions;  // indexes into m_mismatches
    std::set<std::string> m_toldNames;      // the sScriptNames told, lower-case
    std::size_t m_nameErrors = 0;
};

}  // namespace hostreceiver
