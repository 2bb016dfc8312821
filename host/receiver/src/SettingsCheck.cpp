/*
 * Reads the text of an INI settings file in two ways that share one line reader, ReadIniLines.
 * CheckSettingsFile compares the sections and keys with those known and returns a note, with its
 * line, for each that would not be read. ReadHeldSettings collects the values that take effect,
 * which HeldSettings::On and Line then look up. Both follow the current section from header to
 * header, so the order of the lines matters.
 */
#include "hostreceiver/SettingsCheck.h"

#include <algorithm>
#include <optional>

#include "hostreceiver/NearestName.h"
#include "hostreceiver/ReceiverReference.h"

namespace hostreceiver {
namespace {

constexpr std::string_view kPapyrus = "Papyrus";
constexpr std::string_view kEvents = "Events";

std::vector<SettingsKey> MakeKnownKeys()
{
    std::vector<SettingsKey> keys{{kPapyrus, "sScriptName"}};
    for (const ReferenceCall& call : ReceiverReference()) {
        // Not every reference call has a switch of its own; those without a key are left out.
        if (!call.iniKey.empty()) {
            keys.push_back({kEvents, call.iniKey});
        }
    }
    // Read and held like the event switches, though no event depends on it.
    keys.push_back({kEvents, "bSaveLoadEvent"});
    return keys;
}

std::string_view Trimmed(std::string_view a_text) noexcept
{
    // Carriage returns are not trimmed here; ReadIniLines takes off the one at the end of a line
    // first.
    while (!a_text.empty() && (a_text.front() == ' ' || a_text.front() == '\t')) {
        a_text.remove_prefix(1);
    }
    while (!a_text.empty() && (a_text.back() == ' ' || a_text.back() == '\t')) {
        a_text.remove_suffix(1);
    }
    return a_text;
}

// The section a name read from the file stands for, as Kestrova spells it.
std::optional<std::string_view> KnownSection(std::string_view a_name) noexcept
{
    // Returns the constant, not the spelling found in the file, so callers can compare sections
    // with == from here on.
    for (const std::string_view section : {kPapyrus, kEvents}) {
        if (SameName(a_name, section)) {
            return section;
        }
    }
    return std::nullopt;
}

std::string NoteForKey(std::string_view a_section, std::string_view a_key)
{
    // Gathers the keys of this section as candidates for a hint; they are used only if the loop
    // finds no match in any section.
    std::vector<std::string_view> here;
    for (const SettingsKey& known : KnownSettingsKeys()) {
        if (!SameName(known.key, a_key)) {
            if (known.section == a_section) {
                here.push_back(known.key);
            }
        } else if (known.section == a_section) {
            // An empty note means the key is fine where it stands.
            return {};
        } else {
            return std::string(known.key) + " is read under [" + std::string(known.section) + "], not [" +
                   std::string(a_section) + "]";
        }
    }
    const std::string hint = DidYouMean(a_key, here);
    return "unknown key " + std::string(a_key) +
           (hint.empty() ? ": Kestrova reads no such key under [" + std::string(a_section) + "]" : "; " + hint);
}

}  // namespace

std::span<const SettingsKey> KnownSettingsKeys() noexcept
{
    // Built on the first call and kept until the program ends, so the span returned stays valid.
    static const std::vector<SettingsKey> keys = MakeKnownKeys();
    return keys;
}

namespace {

// One line of an INI file that means something: a section header or a key=value line.
struct IniLine {
    std::size_t number = 0;
    bool header = false;
    std::string_view name;   // the section's or the key's, trimmed
    std::string_view value;  // a key's, trimmed
};

// The lines of a_text that name a section or a key, read as the profile functions read them.
std::vector<IniLine> ReadIniLines(std::string_view a_text)
{
    if (a_text.starts_with("\xEF\xBB\xBF")) {
        a_text.remove_prefix(3);
    }
    std::vector<IniLine> lines;
    // Skipped lines are counted too, so number is the line in the file. The names and values are
    // views into a_text, which must outlive the result.
    for (std::size_t number = 1; !a_text.empty(); ++number) {
        const std::size_t end = a_text.find('\n');
        std::string_view line = a_text.substr(0, end);
        a_text = end == std::string_view::npos ? std::string_view() : a_text.substr(end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        line = Trimmed(line);
        // A semicolon opens a comment only at the start of a line; behind a value it remains part
        // of the value.
        if (line.empty() || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            // A header without its closing bracket takes the rest of the line as its name.
            const std::size_t close = line.find(']');
            lines.push_back({number, true,
                             Trimmed(line.substr(1, close == std::string_view::npos ? line.npos : close - 1)), {}});
            continue;
        }
        // The first equals sign divides the line: "a=b=c" is key a with value "b=c". A line
        // without one is dropped.
        const std::size_t equals = line.find('=');
        if (equals != std::string_view::npos) {
            lines.push_back({number, false, Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1))});
        }
    }
    return lines;
}

// A value as the profile functions hand it over: one pair of quotes around it dropped, cut to 254.
std::string Unquoted(std::string_view a_value)
{
    // The length test keeps a lone quote from counting as both ends of a pair.
    if (a_value.size() >= 2 && (a_value.front() == '"' || a_value.front() == '\'') && a_value.back() == a_value.front()) {
        a_value = a_value.substr(1, a_value.size() - 2);
    }
    return std::string(a_value.substr(0, 254));
}

}  // namespace

std::vector<SettingsNote> CheckSettingsFile(std::string_view a_text)
{
    std::vector<SettingsNote> notes;
    std::optional<std::string_view> section;  // the known section the lines are under
    bool inSection = false;                   // past a section header, known or not
    bool notedOutside = false;
    for (const IniLine& line : ReadIniLines(a_text)) {
        if (line.header) {
            inSection = true;
            // An unknown header clears section, so the keys under it get no notes of their own;
            // the note on the header covers them.
            section = KnownSection(line.name);
            if (!section) {
                constexpr std::string_view sections[] = {kPapyrus, kEvents};
                const auto nearest = NearestName(line.name, sections);
                notes.push_back({line.number, "unknown section [" + std::string(line.name) + "]" +
                                                  (nearest ? "; did you mean [" + std::string(*nearest) + "]?"
                                                           : std::string(": Kestrova reads only [Papyrus] and [Events]"))});
            }
            continue;
        }
        // Noted once only, however many keys come before the first header.
        if (!inSection) {
            if (!notedOutside) {
                notes.push_back({line.number, std::string(line.name) + " comes before any section: Kestrova reads keys "
                                                                       "only under [Papyrus] and [Events]"});
                notedOutside = true;
            }
            continue;
        }
        if (section) {
            if (std::string note = NoteForKey(*section, line.name); !note.empty()) {
                notes.push_back({line.number, std::move(note)});
            }
        }
    }
    return notes;
}

bool HeldSettings::On(std::string_view a_key) const
{
    for (const auto& [key, setting] : switches) {
        if (SameName(key, a_key)) {
            // Only the exact text "0" switches a key off; an empty value or "false" leaves it on,
            // as does a key that is not in the file.
            return setting.value != "0";
        }
    }
    return true;
}

std::size_t HeldSettings::Line(std::string_view a_key) const
{
    for (const auto& [key, setting] : switches) {
        if (SameName(key, a_key)) {
            return setting.line;
        }
    }
    // Lines count from 1, so 0 can only mean that the key was not found.
    return 0;
}

HeldSettings ReadHeldSettings(std::optional<std::string_view> a_text)
{
    HeldSettings held;
    if (!a_text) {
        return held;
    }
    std::optional<std::string_view> section;
    bool scriptNameRead = false;
    for (const IniLine& line : ReadIniLines(*a_text)) {
        if (line.header) {
            section = KnownSection(line.name);
            continue;
        }
        if (section == kPapyrus && SameName(line.name, "sScriptName") && !scriptNameRead) {
            // Set before the value is looked at: the first sScriptName decides even when it is
            // empty, and a later one is ignored.
            scriptNameRead = true;
            if (std::string value = Unquoted(line.value); !value.empty()) {
                held.scriptName = {std::move(value), line.number};
            }
        } else if (section == kEvents) {
            // The first line for a key wins, also when [Events] appears twice. Unknown keys are
            // held as well; reporting them is left to CheckSettingsFile.
            const bool known = std::any_of(held.switches.begin(), held.switches.end(),
                                           [&](const auto& a_switch) { return SameName(a_switch.first, line.name); });
            if (!known) {
                held.switches.push_back({std::string(line.name), {Unquoted(line.value), line.number}});
            }
        }
    }
    return held;
}

}  // namespace hostreceiver
