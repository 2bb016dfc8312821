#pragma once
// Kestrova.ini looked over for what Kestrova will not read: the host's own list of its keys (the
// [Events] keys of the reference, sScriptName and bSaveLoadEvent), never the plug-in's sources.
// Needs no operating system.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hostreceiver {

// One key Kestrova reads, and the section it reads it from.
struct SettingsKey {
    std::string_view section;
    std::string_view key;
};

// sScriptName under [Papyrus], then the [Events] keys in the order the file has them.
std::span<const SettingsKey> KnownSettingsKeys() noexcept;

// Something in the file that Kestrova will not read, at its line (from 1).
struct SettingsNote {
    std::size_t line = 0;
    std::string text;
};

// Notes, in line order: a section Kestrova has none of (at its header; its keys are not looked at
// further), a key under [Papyrus] or [Events] that Kestrova does not read there (with the nearest
// key of that section: "unknown key bOnCancle; did you mean bOnCancel?", or the section it is read
// under), and the first key before any section. Read as the system's profile functions read it:
// section and key names match ignoring ASCII case, blanks around a name do not count, lines
// beginning with ';' and lines with neither a section nor '=' are skipped; a UTF-8 byte-order mark
// and carriage returns are dropped.
std::vector<SettingsNote> CheckSettingsFile(std::string_view a_text);

// Where the plug-ins find the file, below the game folder, as the host's messages name it.
inline constexpr std::string_view kSettingsFile = "Data\\SFSE\\Plugins\\Kestrova.ini";
inline constexpr std::string_view kDefaultScriptName = "KestrovaReceiverScript";

// One setting as Kestrova holds it after a reload, and the line of the file it came from.
struct HeldSetting {
    std::string value;     // the script name, or "0"/"1" for a switch
    std::size_t line = 0;  // 0: the file does not set it, so the default holds
};

// What Kestrova holds after it read a Kestrova.ini: sScriptName (an empty or missing value gives
// the default) and each [Events] switch, off only for the value 0, each with the line it came
// from. Read as CheckSettingsFile reads the file: the first key of that name under the section
// counts, blanks around the value and one pair of quotes around it are dropped, and a value is cut
// to 254 characters. Nothing (no file) gives the defaults.
struct HeldSettings {
    HeldSetting scriptName{std::string(kDefaultScriptName), 0};

    // Whether the switch a_key (an [Events] key, any case) is on, and its line; an unknown key is on.
    [[nodiscard]] bool On(std::string_view a_key) const;
    [[nodiscard]] std::size_t Line(std::string_view a_key) const;

    std::vector<std::pair<std::string, HeldSetting>> switches;  // the keys the file sets, as written
};
HeldSettings ReadHeldSettings(std::optional<std::string_view> a_text);

}  // namespace hostreceiver
