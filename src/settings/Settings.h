#pragma once
// Kestrova.ini and the settings held in memory.

#include <atomic>
#include <string>
#include <string_view>

#include "diag/Mutex.h"

namespace kestrova {

inline constexpr std::string_view kPluginName = "Kestrova";
inline constexpr std::string_view kDefaultScriptName = "KestrovaReceiverScript";
// Where the keys live: the script name in [Papyrus], every switch in [Events].
inline constexpr std::string_view kPapyrusSection = "Papyrus";
inline constexpr std::string_view kScriptNameKey = "sScriptName";
inline constexpr std::string_view kEventsSection = "Events";

// A text that one thread may replace while others read it. Readers get a copy taken under a
// short lock; the lock is never held while a file is read.
class GuardedText {
public:
    explicit GuardedText(std::string_view a_value) : m_value(a_value) {}

    [[nodiscard]] std::string Get() const KESTROVA_EXCLUDES(m_mutex);
    void Set(std::string a_value) KESTROVA_EXCLUDES(m_mutex);

private:
    mutable Mutex m_mutex;
    std::string m_value KESTROVA_GUARDED_BY(m_mutex);
};

// The switches of [Events], in file order: each key (also its field's name in the record) and its
// default. The record's fields, the reload with its log lines and the defaults of a new file all
// come from this one list.
#define KESTROVA_EVENT_SWITCHES(X)                     \
    X(bLandingInputInProgress, true)                   \
    X(bMarkerGroupContainerVisibilityChanged, true)    \
    X(bMarkerGroupEntryClicked, true)                  \
    X(bMarkerGroupEntryHoverChanged, true)             \
    X(bShowRealCursor, true)                           \
    X(bQuickSelectChange, true)                        \
    X(bOnHintButtonClicked, true)                      \
    X(bGalaxyFocusSystem, true)                        \
    X(bOnCancel, true)                                 \
    X(bOnClearRoute, true)                             \
    X(bOnOutpostEntrySelected, true)                   \
    X(bExecuteRoute, true)                             \
    X(bSaveLoadEvent, true)

// The one settings record. Fields are named like their INI keys; readers read them at the moment
// of use (sScriptName.Get(), bOnCancel.load()) and keep no copy. Only ReloadSettings writes.
struct PluginSettingsRecord {
    GuardedText sScriptName{kDefaultScriptName};
#define KESTROVA_SWITCH_FIELD(KEY, DEFAULT) std::atomic<bool> KEY{DEFAULT};
    KESTROVA_EVENT_SWITCHES(KESTROVA_SWITCH_FIELD)
#undef KESTROVA_SWITCH_FIELD
};

// One switch of [Events]: its key, its field in the record, its default.
struct SwitchSetting {
    std::string_view key;
    std::atomic<bool> PluginSettingsRecord::*field;
    bool defaultValue;
};

// Every switch, in file order.
inline constexpr SwitchSetting kSwitchSettings[] = {
#define KESTROVA_SWITCH_SETTING(KEY, DEFAULT) {#KEY, &PluginSettingsRecord::KEY, DEFAULT},
    KESTROVA_EVENT_SWITCHES(KESTROVA_SWITCH_SETTING)
#undef KESTROVA_SWITCH_SETTING
};
#undef KESTROVA_EVENT_SWITCHES

extern PluginSettingsRecord PluginSettings;

// The INI file functions. a_name is the file name without ".ini"; an empty a_folder stands for
// ".\Data\SFSE\Plugins\", a non-empty one replaces it and ends with its own separator. A name of
// 4 characters or fewer, and a path that would not fit the 255-byte profile buffer or holds a zero
// byte, are refused without touching the disk (false, or the empty text). None of them logs.

// True when the file exists (a folder of that name counts).
bool IniFileExists(std::string_view a_name, std::string_view a_folder);

// The key's value text: the bytes the ANSI profile functions give (the system's ANSI code page,
// whatever the file's encoding), at most 254 of them and whole characters only; or the empty text
// for a missing file, section, key or value and for refused arguments.
std::string ReadIniString(std::string_view a_name, std::string_view a_section, std::string_view a_key,
                          std::string_view a_folder);

// Writes the key and reads it back; true when the value read back equals a_value. Texts are the
// code page's bytes, as read; one with bytes the code page does not define is not written. False
// for an empty section, key or value, and when the file does not exist after the write. Texts
// that would change other lines of the file are refused without writing: a line break or zero
// byte in any of them, an equals sign in the key.
bool WriteIniString(std::string_view a_name, std::string_view a_section, std::string_view a_key,
                    std::string_view a_value, std::string_view a_folder);

// False only for the text "0".
bool IniStringToBool(std::string_view a_text) noexcept;

// Reads every key of Kestrova.ini into PluginSettings (a missing key gives its default) and logs
// the fourteen values. The file is read whole again until two readings agree, at most four times,
// so a file saved while it is read gives the old file or the new one, never a mix; one that
// changes during every reading gives a warning line naming it, and the last reading. Reloads on
// several threads follow one another, each from its first read to its last line under one lock,
// so the record ends as the file the last reload read and each reload's lines stand together.
// The whole file is read before anything is published; readers take no part in that lock and
// never wait on the disk.
void ReloadSettings();

}  // namespace kestrova
