// The settings record and its reload.

#include <array>
#include <mutex>
#include <utility>

#include "diag/Log.h"
#include "settings/Settings.h"

namespace kestrova {

PluginSettingsRecord PluginSettings;

std::string GuardedText::Get() const
{
    const std::lock_guard lock(mutex_);
    return value_;
}

void GuardedText::Set(std::string a_value)
{
    {
        const std::lock_guard lock(mutex_);
        value_.swap(a_value);
    }
    // The old text, now in a_value, is freed after the lock is released: readers never wait on it.
}

namespace {

struct SwitchKey {
    const char* key;
    std::atomic<bool> PluginSettingsRecord::*field;
};

// The switches in file order; the reload reads and logs them in this order.
constexpr std::array<SwitchKey, 13> kSwitchKeys{{
    {"bLandingInputInProgress", &PluginSettingsRecord::bLandingInputInProgress},
    {"bMarkerGroupContainerVisibilityChanged",
     &PluginSettingsRecord::bMarkerGroupContainerVisibilityChanged},
    {"bMarkerGroupEntryClicked", &PluginSettingsRecord::bMarkerGroupEntryClicked},
    {"bMarkerGroupEntryHoverChanged", &PluginSettingsRecord::bMarkerGroupEntryHoverChanged},
    {"bShowRealCursor", &PluginSettingsRecord::bShowRealCursor},
    {"bQuickSelectChange", &PluginSettingsRecord::bQuickSelectChange},
    {"bOnHintButtonClicked", &PluginSettingsRecord::bOnHintButtonClicked},
    {"bGalaxyFocusSystem", &PluginSettingsRecord::bGalaxyFocusSystem},
    {"bOnCancel", &PluginSettingsRecord::bOnCancel},
    {"bOnClearRoute", &PluginSettingsRecord::bOnClearRoute},
    {"bOnOutpostEntrySelected", &PluginSettingsRecord::bOnOutpostEntrySelected},
    {"bExecuteRoute", &PluginSettingsRecord::bExecuteRoute},
    {"bSaveLoadEvent", &PluginSettingsRecord::bSaveLoadEvent},
}};

// What one reading of the file gave, before any of it is published.
struct LoadedSettings {
    std::string scriptName;
    std::array<bool, kSwitchKeys.size()> switches{};
};

LoadedSettings ReadSettingsFile()
{
    LoadedSettings loaded;
    loaded.scriptName = ReadIniString(kPluginName, "Papyrus", "sScriptName", "");
    if (loaded.scriptName.empty()) {
        loaded.scriptName = kDefaultScriptName;
    }
    for (std::size_t i = 0; i < kSwitchKeys.size(); ++i) {
        loaded.switches[i] = IniStringToBool(ReadIniString(kPluginName, "Events", kSwitchKeys[i].key, ""));
    }
    return loaded;
}

// Two reloads never interleave their publishing; readers never take this lock.
std::mutex reloadMutex;

}  // namespace

void ReloadSettings()
{
    // The file is read first, outside every lock, so a reader on a star map event never waits
    // on the disk; then each field is replaced.
    LoadedSettings loaded = ReadSettingsFile();

    const std::lock_guard lock(reloadMutex);
    PluginSettings.sScriptName.Set(loaded.scriptName);
    for (std::size_t i = 0; i < kSwitchKeys.size(); ++i) {
        (PluginSettings.*kSwitchKeys[i].field).store(loaded.switches[i]);
    }

    diag::info("Kestrova   -->   ReloadSettings: loaded sScriptName -> {}", loaded.scriptName);
    for (std::size_t i = 0; i < kSwitchKeys.size(); ++i) {
        diag::info("Kestrova   -->   ReloadSettings: loaded {} -> {}", kSwitchKeys[i].key,
                   loaded.switches[i]);
    }
}

}  // namespace kestrova
