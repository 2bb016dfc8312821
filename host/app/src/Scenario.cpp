#include "hostapp/Scenario.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "hostbase/ExitCode.h"
#include "hostreceiver/NearestName.h"
#include "hostreceiver/ReceiverReference.h"

namespace hostapp {
namespace {

bool IsBlank(char a_c) noexcept { return a_c == ' ' || a_c == '\t'; }

// Splits off the first word; a_rest keeps what follows the single blank after it.
std::string_view TakeWord(std::string_view& a_rest)
{
    std::size_t start = 0;
    while (start < a_rest.size() && IsBlank(a_rest[start])) {
        ++start;
    }
    std::size_t end = start;
    while (end < a_rest.size() && !IsBlank(a_rest[end])) {
        ++end;
    }
    const std::string_view word = a_rest.substr(start, end - start);
    a_rest = a_rest.substr(end < a_rest.size() ? end + 1 : end);
    return word;
}

bool OnlyBlanks(std::string_view a_text) noexcept
{
    for (const char c : a_text) {
        if (!IsBlank(c)) {
            return false;
        }
    }
    return true;
}

std::optional<std::uint32_t> ReadNumber(std::string_view a_word)
{
    std::uint32_t value = 0;
    const char* end = a_word.data() + a_word.size();
    const auto [stop, failure] = std::from_chars(a_word.data(), end, value, 10);
    if (a_word.empty() || failure != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return value;
}

ParsedLine Fail(std::string a_error) { return ParsedLine{std::nullopt, std::move(a_error)}; }

ParsedLine Made(Command a_command) { return ParsedLine{std::move(a_command), {}}; }

std::vector<std::string_view> Words(std::string_view a_rest)
{
    std::vector<std::string_view> words;
    while (!OnlyBlanks(a_rest)) {
        words.push_back(TakeWord(a_rest));
    }
    return words;
}

// --- parsers, one per shape of command ------------------------------------------------------------

template <Command::Kind Kind>
ParsedLine Bare(const CommandSpec& a_spec, std::string_view a_rest)
{
    if (!OnlyBlanks(a_rest)) {
        return Fail(std::string(a_spec.name) + " takes nothing after it");
    }
    Command command;
    command.kind = Kind;
    return Made(std::move(command));
}

// MENU
template <Command::Kind Kind>
ParsedLine OneMenu(const CommandSpec& a_spec, std::string_view a_rest)
{
    const auto words = Words(a_rest);
    if (words.size() != 1) {
        return Fail(std::string(a_spec.name) + " takes one menu name");
    }
    Command command;
    command.kind = Kind;
    command.menu = std::string(words[0]);
    return Made(std::move(command));
}

ParsedLine ParseUnset(const CommandSpec& a_spec, std::string_view a_rest)
{
    const auto words = Words(a_rest);
    if (words.size() != 2) {
        return Fail(std::string(a_spec.name) + " takes a menu name and a variable path");
    }
    Command command;
    command.kind = Command::Kind::kUnset;
    command.menu = std::string(words[0]);
    command.path = std::string(words[1]);
    return Made(std::move(command));
}

ParsedLine ParseCopy(const CommandSpec& a_spec, std::string_view a_rest)
{
    const auto words = Words(a_rest);
    if (words.size() != 2) {
        return Fail(std::string(a_spec.name) + " takes two paths, FROM and TO");
    }
    Command command;
    command.kind = Command::Kind::kCopy;
    command.path = std::string(words[0]);
    command.text = std::string(words[1]);
    return Made(std::move(command));
}

ParsedLine ParseFault(const CommandSpec& a_spec, std::string_view a_rest)
{
    const auto words = Words(a_rest);
    Command command;
    command.kind = Command::Kind::kFault;
    const std::string_view site = words.empty() ? std::string_view() : words[0];
    const std::string_view kind = words.size() < 2 ? std::string_view() : words[1];
    if (site == "getvariable") {
        command.faultSite = hostgame::FaultSite::kGetVariable;
    } else if (site == "release") {
        command.faultSite = hostgame::FaultSite::kReleaseValue;
    } else {
        return Fail(std::string(a_spec.name) + " takes a site, getvariable or release, not \"" + std::string(site) + "\"");
    }
    if (kind == "av") {
        command.faultKind = hostgame::FaultKind::kAccessViolation;
    } else if (kind == "cxx") {
        command.faultKind = hostgame::FaultKind::kMicrosoftCxxThrow;
    } else if (kind == "off") {
        command.faultKind = hostgame::FaultKind::kNone;
    } else {
        return Fail(std::string(a_spec.name) + " " + std::string(site) + " takes av, cxx or off, not \"" +
                    std::string(kind) + "\"");
    }
    if (words.size() > 2) {
        return Fail(std::string(a_spec.name) + " takes a site and a kind, nothing after them");
    }
    return Made(std::move(command));
}

ParsedLine ParseEvent(const CommandSpec& a_spec, std::string_view a_rest)
{
    const auto words = Words(a_rest);
    if (words.size() != 1) {
        return Fail(std::string(a_spec.name) + " takes one event name");
    }
    Command command;
    command.kind = Command::Kind::kEvent;
    command.text = std::string(words[0]);
    return Made(std::move(command));
}

ParsedLine ParseMessage(const CommandSpec&, std::string_view a_rest)
{
    const std::string_view word = TakeWord(a_rest);
    const auto type = ReadNumber(word);
    if (!type || !OnlyBlanks(a_rest)) {
        return Fail("message takes one unsigned 32-bit message type, not \"" + std::string(word) + "\"");
    }
    Command command;
    command.kind = Command::Kind::kMessage;
    command.number = *type;
    return Made(std::move(command));
}

ParsedLine ParseVar(const CommandSpec&, std::string_view a_rest)
{
    Command command;
    command.kind = Command::Kind::kVar;
    command.menu = std::string(TakeWord(a_rest));
    command.path = std::string(TakeWord(a_rest));
    const std::string_view kindWord = TakeWord(a_rest);
    if (command.menu.empty() || command.path.empty() || kindWord.empty()) {
        return Fail("var takes MENU PATH KIND VALUE");
    }
    const auto kind = hostgame::ParseVariableKind(kindWord);
    if (!kind) {
        return Fail("var: unknown kind \"" + std::string(kindWord) +
                    "\" (string, managed, wstring, bool, int, uint, number, object, undefined)");
    }
    // a_rest is now the value: everything after the single blank that follows KIND.
    hostgame::ParsedVariable value = hostgame::ParseVariableValue(*kind, a_rest);
    if (!value.value) {
        return Fail("var: " + value.error);
    }
    command.value = std::move(*value.value);
    return Made(std::move(command));
}

// The fuel meter's fields are text fields in the game, so both readings are strings: AMOUNT is one
// word, TEXT the rest of the line after the single blank that follows it, verbatim.
ParsedLine ParseFuel(const CommandSpec&, std::string_view a_rest)
{
    const std::string_view amount = TakeWord(a_rest);
    if (amount.empty() || a_rest.empty()) {
        return Fail("fuel takes AMOUNT TEXT, the fuel meter's amount (one word) and data texts: fuel 75 12.5 LY");
    }
    Command command;
    command.kind = Command::Kind::kFuel;
    const std::pair<hostreceiver::FuelMeterField, std::string_view> fields[] = {{hostreceiver::kFuelAmount, amount},
                                                                                 {hostreceiver::kFuelData, a_rest}};
    for (const auto& [field, text] : fields) {
        Command& set = command.body.emplace_back();
        set.kind = Command::Kind::kVar;
        set.menu = std::string(hostreceiver::kStarMapMenu);
        set.path = std::string(field.path);
        set.value = hostgame::MovieVariable::String(text);
    }
    return Made(std::move(command));
}

ParsedLine ParseConsole(const CommandSpec&, std::string_view a_rest)
{
    if (a_rest.empty()) {
        return Fail("console takes the line to run");
    }
    Command command;
    command.kind = Command::Kind::kConsole;
    command.text = std::string(a_rest);
    return Made(std::move(command));
}

ParsedLine ParseRepeat(const CommandSpec&, std::string_view a_rest)
{
    const std::string_view word = TakeWord(a_rest);
    const auto count = ReadNumber(word);
    if (!count || *count == 0) {
        return Fail("repeat takes a count from 1 up, not \"" + std::string(word) + "\"");
    }
    ParsedLine inner = ParseScenarioLine(a_rest);
    if (!inner.error.empty()) {
        return Fail("repeat: " + inner.error);
    }
    if (!inner.command) {
        return Fail("repeat takes a command after the count");
    }
    if (inner.command->kind == Command::Kind::kTogether || inner.command->kind == Command::Kind::kEnd) {
        return Fail("repeat cannot repeat together or end (together takes its own number of rounds)");
    }
    Command command;
    command.kind = Command::Kind::kRepeat;
    command.number = *count;
    command.repeated = std::make_shared<const Command>(std::move(*inner.command));
    return Made(std::move(command));
}

ParsedLine ParseOn(const CommandSpec&, std::string_view a_rest)
{
    const std::string_view word = TakeWord(a_rest);
    const auto thread = GameThreadName(word);
    if (!thread) {
        return Fail("on takes a game thread (main, interface, script, script1 ... script" +
                    std::to_string(kMaxScriptThreads) + "), not \"" + std::string(word) + "\"");
    }
    ParsedLine inner = ParseScenarioLine(a_rest);
    if (!inner.error.empty()) {
        return Fail("on: " + inner.error);
    }
    if (!inner.command) {
        return Fail("on takes a command after the thread");
    }
    if (inner.command->kind == Command::Kind::kTogether || inner.command->kind == Command::Kind::kEnd) {
        return Fail("on cannot run together or end on a thread");
    }
    // The main thread reads the scenario and runs nothing handed to it by another thread.
    const Command* repeated = inner.command->repeated.get();
    if (*thread != "main" && repeated && repeated->thread == "main") {
        return Fail("on " + *thread + " cannot repeat on main: the main thread is the one that reads the scenario");
    }
    inner.command->thread = *thread;
    return inner;
}

ParsedLine ParseTogether(const CommandSpec&, std::string_view a_rest)
{
    const std::string_view word = TakeWord(a_rest);
    const auto rounds = ReadNumber(word);
    if (!rounds || *rounds == 0 || !OnlyBlanks(a_rest)) {
        return Fail("together takes a number of rounds from 1 up, not \"" + std::string(word) + "\"");
    }
    Command command;
    command.kind = Command::Kind::kTogether;
    command.number = *rounds;
    return Made(std::move(command));
}

using Kind = Command::Kind;

constexpr CommandSpec kCommands[] = {
    {"load", "", "the script extender loads the plug-ins and calls their SFSEPlugin_Load (once per run)",
     &Bare<Kind::kLoad>},
    {"message", "N", "the script extender sends a message of type N from \"SFSE\" to every listener",
     &ParseMessage},
    {"boot", "", "load, then message 2", &Bare<Kind::kBoot>},
    {"show", "MENU", "MENU comes up: menu callbacks, then marked open, then its opening event",
     &OneMenu<Kind::kShow>},
    {"hide", "MENU", "MENU's closing event, then marked closed", &OneMenu<Kind::kHide>},
    {"var", "MENU PATH KIND VALUE", "sets a variable of MENU's movie (KIND: string, managed, wstring, bool, ...)",
     &ParseVar},
    {"unset", "MENU PATH", "removes a variable of MENU's movie", &ParseUnset},
    {"fuel", "AMOUNT TEXT", "sets the star map's fuel meter: its amount and data texts (fuel 75 12.5 LY)", &ParseFuel},
    {"nomovie", "MENU", "MENU has no movie", &OneMenu<Kind::kNoMovie>},
    {"noroot", "MENU", "MENU's movie has no root", &OneMenu<Kind::kNoRoot>},
    {"event", "NAME", "delivers one star map event or SaveLoadEvent to its sinks", &ParseEvent},
    {"console", "LINE", "the console runs LINE as if typed", &ParseConsole},
    {"repeat", "N COMMAND", "runs COMMAND N times quietly, then prints how long it took", &ParseRepeat},
    {"leaks", "", "prints the counters of what the plug-in was handed and kept", &Bare<Kind::kLeaks>},
    {"memory", "", "prints the process's private and committed private bytes", &Bare<Kind::kMemory>},
    {"sinks", "", "prints every event sink registration so far, in order", &Bare<Kind::kSinks>},
    {"copy", "FROM TO", "replaces the file TO with a copy of FROM, whole (paths below the game folder)",
     &ParseCopy},
    {"fault", "SITE KIND",
     "from now on the game raises KIND (av, cxx, off) at SITE (getvariable, release), caught above the plug-in",
     &ParseFault},
    {"newconsole", "", "the game replaces its console object; lines sent to the old one are refused",
     &Bare<Kind::kNewConsole>},
    {"on", "THREAD COMMAND", "runs COMMAND on a game thread (main, interface, scriptN) and waits for it",
     &ParseOn},
    {"together", "N", "the lines up to end start at once, each on its thread, for N rounds; waits for all",
     &ParseTogether},
    {"end", "", "closes a together block", &Bare<Kind::kEnd>},
    {"help", "", "prints this text: the options, the commands and the event names", &Bare<Kind::kHelp>},
    {"quit", "", "ends the run here, as the end of the input does", &Bare<Kind::kQuit>},
};

// --- options ---------------------------------------------------------------------------------------

template <bool HostOptions::*Flag>
std::string Switch(HostOptions& a_options, const std::string*)
{
    a_options.*Flag = true;
    return {};
}

template <std::optional<std::filesystem::path> HostOptions::*Path>
std::string PathValue(HostOptions& a_options, const std::string* a_value)
{
    if (!a_value || a_value->empty()) {
        return "takes a path";
    }
    a_options.*Path = std::filesystem::path(*a_value);
    return {};
}

std::string InterfaceVersion(HostOptions& a_options, const std::string* a_value)
{
    // A number past 32 bits is refused, not taken as another one.
    const auto version = a_value ? ReadNumber(*a_value) : std::nullopt;
    if (!version) {
        return "takes an unsigned 32-bit number";
    }
    a_options.interfaceVersion = *version;
    return {};
}

constexpr OptionSpec kOptions[] = {
    {"--plugin", "PATH", "load only this plug-in DLL", &PathValue<&HostOptions::plugin>},
    {"--store", "", "the Microsoft Store build (no steam_api64.dll)", &Switch<&HostOptions::store>},
    {"--keep-address-library", "", "write no address library, use the file that is there",
     &Switch<&HostOptions::keepAddressLibrary>},
    {"--receiver", "FILE.psc", "check every CGF call against this script's Global functions",
     &PathValue<&HostOptions::receiver>},
    {"--no-messaging", "", "no messaging interface", &Switch<&HostOptions::noMessaging>},
    {"--no-menu-interface", "", "no menu interface", &Switch<&HostOptions::noMenuInterface>},
    {"--refuse-listener", "", "messaging listener registration returns false", &Switch<&HostOptions::refuseListener>},
    {"--interface-version", "N", "every interface reports version N", &InterfaceVersion},
    {"--no-ui", "", "the UI global holds null", &Switch<&HostOptions::noUi>},
    {"--no-SetSubgraphToDebug", "", "the command table lacks SetSubgraphToDebug",
     &Switch<&HostOptions::noSetSubgraphToDebug>},
    {"--keep-menus", "", "menus keep their object for the whole run instead of being freed when closed",
     &Switch<&HostOptions::keepMenus>},
    {"--strict", "", "with --receiver: a call or a function that does not fit the script fails the run (exit code 5)",
     &Switch<&HostOptions::strict>},
    {"--list-events", "", "what Kestrova calls on its receiver script for each event, and the fuel meter's paths",
     &Switch<&HostOptions::listEvents>},
    {"--help", "", "this text", &Switch<&HostOptions::help>, "-h"},
};

}  // namespace

std::optional<std::string> GameThreadName(std::string_view a_word)
{
    if (a_word == "main" || a_word == "interface") {
        return std::string(a_word);
    }
    if (a_word == "script") {
        return std::string("script1");
    }
    if (a_word.substr(0, 6) == "script") {
        const auto number = ReadNumber(a_word.substr(6));
        if (number && *number >= 1 && *number <= kMaxScriptThreads && a_word[6] != '0') {
            return "script" + std::to_string(*number);
        }
    }
    return std::nullopt;
}

std::span<const CommandSpec> CommandTable() noexcept { return kCommands; }

const CommandSpec* FindCommand(std::string_view a_name) noexcept
{
    for (const CommandSpec& spec : kCommands) {
        if (spec.name == a_name) {
            return &spec;
        }
    }
    return nullptr;
}

std::span<const OptionSpec> OptionTable() noexcept { return kOptions; }

const OptionSpec* FindOption(std::string_view a_name) noexcept
{
    for (const OptionSpec& spec : kOptions) {
        if (spec.name == a_name || (!spec.alias.empty() && spec.alias == a_name)) {
            return &spec;
        }
    }
    return nullptr;
}

ParsedLine ParseScenarioLine(std::string_view a_line)
{
    if (!a_line.empty() && a_line.back() == '\r') {
        a_line.remove_suffix(1);
    }
    if (OnlyBlanks(a_line) || a_line.front() == '#') {
        return {};
    }
    std::string_view rest = a_line;
    const std::string_view name = TakeWord(rest);
    if (const CommandSpec* spec = FindCommand(name)) {
        return spec->parse(*spec, rest);
    }
    std::vector<std::string_view> names;
    for (const CommandSpec& spec : kCommands) {
        names.push_back(spec.name);
    }
    const std::string hint = hostreceiver::DidYouMean(name, names);
    return Fail("unknown command \"" + std::string(name) + "\"" + (hint.empty() ? "" : "; " + hint));
}

ParsedOptions ParseHostOptions(const std::vector<std::string>& a_arguments)
{
    HostOptions options;
    auto fail = [](std::string a_error) { return ParsedOptions{std::nullopt, std::move(a_error)}; };
    for (std::size_t i = 0; i < a_arguments.size(); ++i) {
        const std::string& argument = a_arguments[i];
        if (const OptionSpec* spec = FindOption(argument)) {
            const std::string* value = nullptr;
            if (!spec->argument.empty() && i + 1 < a_arguments.size()) {
                value = &a_arguments[++i];
            }
            if (std::string error = spec->apply(options, value); !error.empty()) {
                return fail(std::string(spec->name) + " " + error);
            }
        } else if (argument.size() > 1 && argument.front() == '-') {
            std::vector<std::string_view> names;
            for (const OptionSpec& option : kOptions) {
                names.push_back(option.name);
            }
            const std::string hint = hostreceiver::DidYouMean(argument, names);
            return fail("unknown option " + argument + (hint.empty() ? "" : "; " + hint));
        } else if (options.scenario) {
            return fail("only one scenario, not also " + argument);
        } else {
            options.scenario = argument;
        }
    }
    return ParsedOptions{std::move(options), {}};
}

std::string_view UsageText() noexcept
{
    static const std::string text = [] {
        static constexpr std::size_t kColumn = 28;
        const auto row = [](std::string& a_text, std::string_view a_name, std::string_view a_argument,
                            std::string_view a_summary) {
            std::string head = "  " + std::string(a_name);
            if (!a_argument.empty()) {
                head += " " + std::string(a_argument);
            }
            head.resize(std::max(head.size() + 1, kColumn), ' ');
            a_text += head + std::string(a_summary) + "\n";
        };
        std::string usage = "usage: Starfield.exe [options] [SCENARIO]\n"
                            "Runs in a game folder: plug-ins come from Data\\SFSE\\Plugins below the working directory.\n"
                            "SCENARIO is a file, or - for standard input; with none, an interactive prompt.\n"
                            "options:\n";
        for (const OptionSpec& spec : kOptions) {
            row(usage, spec.name, spec.argument, spec.summary);
        }
        usage += "commands (one a line; blank lines and lines beginning with # are skipped):\n";
        for (const CommandSpec& spec : kCommands) {
            row(usage, spec.name, spec.arguments, spec.summary);
        }
        usage += "exit codes:\n";
        for (const hostbase::ExitCodeRow& code : hostbase::kExitCodeRows) {
            row(usage, std::to_string(hostbase::ExitStatus(code.code)), code.name, code.summary);
        }
        return usage;
    }();
    return text;
}

std::string HelpText(std::span<const std::string_view> a_eventNames)
{
    std::string text(UsageText());
    text += "events (for event NAME; --list-events: what Kestrova calls for each):\n";
    std::string line = " ";
    for (const std::string_view name : a_eventNames) {
        if (line.size() > 1 && line.size() + 1 + name.size() > 100) {
            text += line + "\n";
            line = " ";
        }
        line += " " + std::string(name);
    }
    if (line.size() > 1) {
        text += line + "\n";
    }
    return text;
}

}  // namespace hostapp
