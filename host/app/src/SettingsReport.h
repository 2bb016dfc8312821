#pragma once
// What Kestrova last read from Kestrova.ini, told by its own log lines (the host reads nothing of
// the plug-in's state). Needs no operating system.

#include <string>
#include <string_view>
#include <vector>

namespace hostapp {

// The prefix of each line a reload logs, one per setting: "...: loaded KEY -> VALUE".
inline constexpr std::string_view kReloadLine = "Kestrova   -->   ReloadSettings: loaded ";

// "KEY=VALUE" for each setting the last reload in a_log logged, sScriptName first (a reload logs it
// first, then one line per switch; other threads' lines in between are skipped); empty when a_log
// holds no reload.
std::vector<std::string> LastSettingsReload(std::string_view a_log);

}  // namespace hostapp
