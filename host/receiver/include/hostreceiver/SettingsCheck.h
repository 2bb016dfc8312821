#pragma once
// Kestrova.ini looked over for what Kestrova will not read: the host's own list of its keys (the
// [Events] keys of the reference, sScriptName and bSaveLoadEvent), never the plug-in's sources.
// Needs no operating system.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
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

}  // namespace hostreceiver
