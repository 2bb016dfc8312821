// The settings record and its reload. No operating system here: the file is read through the
// profile functions' seam (ProfileSystem.h), the Windows one in IniProfileWindows.cpp.

#include <array>
#include <iterator>
#include <utility>

#include "diag/Log.h"
#include "settings/Settings.h"
#include "settings/detail/ProfileSystem.h"

namespace kestrova {

PluginSettingsRecord PluginSettings;

std::string GuardedText::Get() const
{
    const MutexLock lock(m_mutex);
    return m_value;
}

void GuardedText::Set(std::string a_value)
{
    {
        const MutexLock lock(m_mutex);
        m_value.swap(a_value);
    }
    // The old text, now in a_value, is freed after the lock is released: readers never wait on it.
}

namespace {

constexpr std::size_t kSwitchCount = std::size(kSwitchSettings);

// What one reading of the file gave, before any of it is published.
struct LoadedSettings {
    std::string scriptName;
    std::array<bool, kSwitchCount> switches{};

    bool operator==(const LoadedSettings&) const = default;
};

// How many times at most a reload reads the whole file, looking for two readings in a row that
// agree. A save by an editor or a mod manager while a reload reads shows as one reading that
// mixes the old and the new file; two saves in a row take the passes after it, and the fourth
// pass still settles a save that landed during the second one.
constexpr int kMostReadings = 4;

LoadedSettings ReadSettingsFile(detail::ProfileSystem& a_system)
{
    LoadedSettings loaded;
    loaded.scriptName = detail::ReadIniString(a_system, kPluginName, kPapyrusSection, kScriptNameKey, "");
    if (loaded.scriptName.empty()) {
        loaded.scriptName = kDefaultScriptName;
    }
    for (std::size_t i = 0; i < kSwitchCount; ++i) {
        const std::string text =
            detail::ReadIniString(a_system, kPluginName, kEventsSection, kSwitchSettings[i].key, "");
        // A missing key or an empty value reads as the empty text: the switch's default.
        loaded.switches[i] = text.empty() ? kSwitchSettings[i].defaultValue : IniStringToBool(text);
    }
    return loaded;
}

// Held by a reload from before it reads the file until its last line is logged, so reloads follow
// one another whole: the record ends as the file the last reload read, never an older one that a
// slower reload read first. Readers of the record never take it, so they never wait on the disk.
Mutex reloadMutex;

}  // namespace

void detail::ReloadSettings(ProfileSystem& a_system)
{
    const MutexLock lock(reloadMutex);
    // The whole file is read before the first field is replaced, so the fields change in one
    // short stretch with no disk read in it. Each key is its own profile call, and the file may be
    // saved between any two of them: a reading is taken only once the next one agrees with it, so
    // the record is one file the disk held, not a mix of two.
    LoadedSettings loaded = ReadSettingsFile(a_system);
    bool settled = false;
    for (int reading = 1; reading < kMostReadings && !settled; ++reading) {
        LoadedSettings again = ReadSettingsFile(a_system);
        settled = again == loaded;
        loaded = std::move(again);
    }
    if (!settled) {
        diag::Warn("Kestrova   -->   ReloadSettings: warning: {} changed during each of {} readings; loaded the "
                   "last one",
                   detail::BuildIniPath(kPluginName, "").value_or(std::string(kPluginName)), kMostReadings);
    }

    PluginSettings.sScriptName.Set(loaded.scriptName);
    for (std::size_t i = 0; i < kSwitchCount; ++i) {
        (PluginSettings.*kSwitchSettings[i].field).store(loaded.switches[i]);
    }

    diag::Info("Kestrova   -->   ReloadSettings: loaded sScriptName -> {}", loaded.scriptName);
    for (std::size_t i = 0; i < kSwitchCount; ++i) {
        diag::Info("Kestrova   -->   ReloadSettings: loaded {} -> {}", kSwitchSettings[i].key,
                   loaded.switches[i]);
    }
}

}  // namespace kestrova
