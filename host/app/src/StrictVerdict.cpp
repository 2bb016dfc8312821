/*
 * Weighs the counts gathered during a run and turns them into one exit code. Each check that fails
 * prints its line at once and adds its code to a list, so a run with several faults tells them
 * all. The order of the checks is therefore part of the result: the code returned is the first one
 * added, and moving a check changes what the caller sees.
 */
#include "StrictVerdict.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Output.h"
#include "hostreceiver/SettingsCheck.h"
#include "hostsfse/SystemError.h"

namespace hostapp {

using hostbase::ExitCode;

ExitCode StrictVerdict(const hostsfse::ScriptExtender& a_loader, const hostgame::ConsoleRefusals& a_refusals,
                       std::size_t a_slips, const ReceiverCounts& a_receiver)
{
    std::vector<ExitCode> failed;
    const auto fail = [&](ExitCode a_code, const std::string& a_text) {
        Err("host: error: --strict: " + a_text);
        failed.push_back(a_code);
    };
    const auto& plugins = a_loader.Plugins();
    // One plug-in whose load succeeded is enough; others that failed beside it do not count here.
    const bool anyRan = std::any_of(plugins.begin(), plugins.end(),
                                    [](const hostsfse::LoadedPlugin& a_plugin) { return a_plugin.loadSucceeded; });
    const auto& plugin = a_loader.Options().plugin;
    // A skipped DLL counts only when --plugin was given, and then even if another plug-in ran. The
    // else keeps the same cause from being told twice, as a skip and as nothing loaded. The last
    // skip's reason is the one shown, and back() relies on the list not being empty.
    if (plugin && !a_loader.Skipped().empty()) {
        fail(ExitCode::kPluginSkipped,
             "the --plugin DLL " + hostsfse::PathText(*plugin) + " was skipped: " + a_loader.Skipped().back().reason);
    } else if (!anyRan) {
        fail(ExitCode::kNoPluginLoaded, a_loader.LoadRan()
                                            ? "no plug-in was loaded (the sfse: lines above say why)"
                                            : "no plug-in was loaded: the scenario has no load or boot line");
    }
    if (a_slips != 0) {
        // With 1 slip the text reads "1 scenario line reached ... name it)", with 3 it reads "3
        // scenario lines reached ... name them)".
        fail(ExitCode::kScenarioSlip, std::to_string(a_slips) + " scenario line" + (a_slips == 1 ? "" : "s") +
                                          " reached nothing of Kestrova's (the notes above name " +
                                          (a_slips == 1 ? "it)" : "them)"));
    }
    if (a_refusals.count != 0) {
        fail(ExitCode::kConsoleRefused, "the game's console refused " + std::to_string(a_refusals.count) +
                                            (a_refusals.count == 1 ? " line (" : " lines (the first: ") +
                                            a_refusals.first + ")");
    }
    // This check and the three after it add the same code, so their order among themselves decides
    // only the order of the printed lines.
    if (a_receiver.functions != 0) {
        fail(ExitCode::kReceiverMismatch, std::to_string(a_receiver.functions) + " function" +
                                              (a_receiver.functions == 1 ? " Kestrova calls is" : "s Kestrova calls are") +
                                              " missing from the receiver script or declared otherwise");
    }
    if (a_receiver.names != 0) {
        fail(ExitCode::kReceiverMismatch, "the receiver script's ScriptName does not fit (" +
                                              std::to_string(a_receiver.names) + " error" +
                                              (a_receiver.names == 1 ? "" : "s") + " above)");
    }
    if (a_receiver.calls != 0) {
        fail(ExitCode::kReceiverMismatch, std::to_string(a_receiver.calls) + " call" +
                                              (a_receiver.calls == 1 ? " does" : "s do") + " not fit the receiver script");
    }
    if (a_receiver.settings != 0) {
        fail(ExitCode::kReceiverMismatch, std::string(hostreceiver::kSettingsFile) + " holds " +
                                              std::to_string(a_receiver.settings) + " line" +
                                              (a_receiver.settings == 1 ? "" : "s") + " Kestrova does not read");
    }
    // The first by order of checks, not the smallest number: 2 slips and 3 calls that do not fit
    // give kScenarioSlip (11), although kReceiverMismatch is 5.
    return failed.empty() ? ExitCode::kDone : failed.front();
}

}  // namespace hostapp
