/*
 * Walks the log once from start to end, collecting settings into a list that is emptied whenever a
 * new reload starts, so what remains at the end belongs to the last one.
 */
#include "SettingsReport.h"

namespace hostapp {

std::vector<std::string> LastSettingsReload(std::string_view a_log)
{
    std::vector<std::string> last;
    while (!a_log.empty()) {
        const std::size_t end = a_log.find('\n');
        std::string_view line = a_log.substr(0, end);
        // Without the test for npos, end + 1 would wrap to 0 and the same text would be read
        // forever.
        a_log = end == std::string_view::npos ? std::string_view() : a_log.substr(end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        const std::size_t found = line.find(kReloadLine);
        if (found == std::string_view::npos) {
            continue;
        }
        const std::string_view setting = line.substr(found + kReloadLine.size());
        const std::size_t arrow = setting.find(" -> ");
        if (arrow == std::string_view::npos) {
            continue;
        }
        const std::string_view key = setting.substr(0, arrow);
        if (key == "sScriptName") {
            last.clear();  // a new reload begins
        } else if (last.empty()) {
            continue;  // the tail of a reload whose first line is not in the log
        }
        // The 4 is the length of " -> ": "bFoo -> 1" has its arrow at 4, so the value starts at 8
        // and "bFoo=1" is stored.
        last.push_back(std::string(key) + "=" + std::string(setting.substr(arrow + 4)));
    }
    return last;
}

}  // namespace hostapp
