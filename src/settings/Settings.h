#pragma once
// Kestrova.ini and the settings held in memory.

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

namespace kestrova {

inline constexpr std::string_view kPluginName = "Kestrova";
inline constexpr std::string_view kDefaultScriptName = "KestrovaReceiverScript";

// A text that one thread may replace while others read it. Readers get a copy taken under a
// short lock; the lock is never held while a file is read.
class GuardedText {
public:
    explicit GuardedText(std::string_view a_value) : value_(a_value) {}

    [[nodiscard]] std::string Get() const;
    void Set(std::string a_value);

private:
    mutable std::mutex mutex_;
    std::string value_;
};

// The one settings record. Fields are named like their INI keys; readers read them at the moment
// of use (sScriptName.Get(), bOnCancel.load()) and keep no copy. Only ReloadSettings writes.
struct PluginSettingsRecord {
    GuardedText sScriptName{kDefaultScriptName};
    std::atomic<bool> bLandingInputInProgress{true};
    std::atomic<bool> bMarkerGroupContainerVisibilityChanged{true};
    std::atomic<bool> bMarkerGroupEntryClicked{true};
    std::atomic<bool> bMarkerGroupEntryHoverChanged{true};
    std::atomic<bool> bShowRealCursor{true};
    std::atomic<bool> bQuickSelectChange{true};
    std::atomic<bool> bOnHintButtonClicked{true};
    std::atomic<bool> bGalaxyFocusSystem{true};
    std::atomic<bool> bOnCancel{true};
    std::atomic<bool> bOnClearRoute{true};
    std::atomic<bool> bOnOutpostEntrySelected{true};
    std::atomic<bool> bExecuteRoute{true};
    std::atomic<bool> bSaveLoadEvent{true};
};

extern PluginSettingsRecord PluginSettings;

// The INI file functions. a_name is the file name without ".ini"; an empty a_folder stands for
// ".\Data\SFSE\Plugins\", a non-empty one replaces it and ends with its own separator. A name of
// 4 characters or fewer, and a path that would not fit the 255-byte profile buffer or holds a zero
// byte, are refused without touching the disk (false, or the empty text). None of them logs.

// True when the file exists (a folder of that name counts).
bool IniFileExists(std::string_view a_name, std::string_view a_folder);

// The key's value text (at most 254 characters), or the empty text for a missing file, section,
// key or value and for refused arguments.
std::string ReadIniString(std::string_view a_name, std::string_view a_section, std::string_view a_key,
                          std::string_view a_folder);

// Writes the key and reads it back; true when the value read back equals a_value. False for an
// empty section, key or value, and when the file does not exist after the write. Texts that would
// change other lines of the file are refused without writing: a line break or zero byte in any
// of them, an equals sign in the key.
bool WriteIniString(std::string_view a_name, std::string_view a_section, std::string_view a_key,
                    std::string_view a_value, std::string_view a_folder);

// False only for the text "0".
bool IniStringToBool(std::string_view a_text) noexcept;

// Reads every key of Kestrova.ini into PluginSettings (a missing key gives its default) and logs
// the fourteen values. The whole file is read before anything is published, so readers never wait
// on the disk; two reloads never interleave their fields.
void ReloadSettings();

}  // namespace kestrova
