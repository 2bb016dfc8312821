/*
 * Turns the host's two text inputs, a scenario and the command-line arguments, into typed values
 * or an error text, and writes the help from the same tables that drive the parsing. ParseScenario
 * cuts the text into lines and feeds them to a ScenarioReader, which numbers them, has
 * ParseScenarioLine look up and parse the command, and holds back a together block until its end.
 * The reader keeps its line count and open block between calls, so lines must be fed in order,
 * with Finish after the last. ParseHostOptions applies the option rows from left to right and
 * stops at the first error.
 */
#include "hostapp/Scenario.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "hostbase/ExitCode.h"
#include "hostreceiver/NearestName.h"
#include "hostreceiver/ReceiverReference.h"

namespace hostapp {
namespace {

// The table's parser of one kind: its own parse, its result made a Command.
template <class Kind>
ParsedLine ParseAs(std::string_view a_rest)
{
    // The result carries either the command or the error text. A success is widened from Kind to
    // Command, so that parsers of different kinds share one signature and fit in the same table.
    Parsed<Kind> parsed = Kind::Parse(a_rest);
    if (!parsed.command) {
        return Refused<Command>(std::move(parsed.error));
    }
    return Made(Command(std::move(*parsed.command)));
}

// The pointer only lets the compiler deduce Kinds from the variant and is never read, which is why
// kCommands can pass null. A kind added to the variant gets its row from here, provided it has
// kName and Parse.
template <class... Kinds>
constexpr std::array<CommandSpec, sizeof...(Kinds)> SpecsOf(const std::variant<Kinds...>*)
{
    return {CommandSpec{Kinds::kName.name, Kinds::kName.arguments, Kinds::kName.summary, &ParseAs<Kinds>}...};
}

// One row per alternative of Command, in its order.
constexpr auto kCommands = SpecsOf(static_cast<const CommandKinds*>(nullptr));

// --- options ---------------------------------------------------------------------------------------

template <bool HostOptions::*Flag>
std::string Switch(HostOptions& a_options, const std::string*)
{
    // The value is not looked at: rows that use Switch name no argument, so ParseHostOptions
    // passes null for them.
    a_options.*Flag = true;
    return {};
}

template <std::optional<std::filesystem::path> HostOptions::*Path>
std::string PathValue(HostOptions& a_options, const std::string* a_value)
{
    // Null means the option was the last argument, with nothing after it. The text returned is
    // only the tail of the message: ParseHostOptions puts the option's name before it, as in
    // "--plugin takes a path".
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

// FindOption, the hint for an unknown option and the usage text all read these rows. The second
// field decides whether the next argument is consumed as a value; the optional last one is a short
// alias.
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
    {"--strict", "",
     "with --receiver: fail the run unless a plug-in loaded and every console line and call fit (exit codes 5, 7-9, 11)",
     &Switch<&HostOptions::strict>},
    {"--list-events", "", "what Kestrova calls on its receiver script for each event, and the fuel meter's paths",
     &Switch<&HostOptions::listEvents>},
    {"--help", "", "this text", &Switch<&HostOptions::help>, "-h"},
};

}  // namespace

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
    // Eats a single blank after the word and leaves further ones in place: "  a  b" gives "a" and
    // leaves " b". When the word ends the text, end equals the size and the rest becomes empty.
    a_rest = a_rest.substr(end < a_rest.size() ? end + 1 : end);
    return word;
}

std::vector<std::string_view> Words(std::string_view a_rest)
{
    std::vector<std::string_view> words;
    // Tested before each word because TakeWord would make an empty word of trailing blanks: "a b
    // " gives two words, not three. The words are views into the caller's text, which must outlive
    // them.
    while (!OnlyBlanks(a_rest)) {
        words.push_back(TakeWord(a_rest));
    }
    return words;
}

std::optional<std::uint32_t> ReadNumber(std::string_view a_word)
{
    std::uint32_t value = 0;
    const char* end = a_word.data() + a_word.size();
    const auto [stop, failure] = std::from_chars(a_word.data(), end, value, 10);
    // from_chars reports success even when it stops early, so "42x" is caught by stop != end.
    // "4294967296", one past the 32-bit range, is caught by failure, as are a sign or a leading
    // blank. Leading zeros pass: "007" gives 7.
    if (a_word.empty() || failure != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return value;
}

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
        // A number was read, so there is a seventh character and a_word[6] exists; keep that test
        // after the others. Refusing a leading zero leaves one spelling per number: "script3"
        // passes, "script03" does not.
        if (number && *number >= 1 && *number <= kMaxScriptThreads && a_word[6] != '0') {
            return "script" + std::to_string(*number);
        }
    }
    return std::nullopt;
}

std::string GameThreadHint(std::string_view a_word)
{
    // Built on the first call and kept, because the views in known point into these strings.
    static const std::vector<std::string> words = [] {
        std::vector<std::string> all{"main", "interface", "script"};
        for (std::uint32_t number = 1; number <= kMaxScriptThreads; ++number) {
            all.push_back("script" + std::to_string(number));
        }
        return all;
    }();
    const std::vector<std::string_view> known(words.begin(), words.end());
    const std::string hint = hostreceiver::DidYouMean(a_word, known);
    return hint.empty() ? std::string() : "; " + hint;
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
        // Without the test for an empty alias, an empty argument would match the first row that
        // has none.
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
    // The blank test comes first, since front() needs a character. A # counts as a comment only in
    // the first column; after a blank it is looked up as a command name.
    if (OnlyBlanks(a_line) || a_line.front() == '#') {
        // Neither command nor error: Feed takes this as a line with nothing to do.
        return {};
    }
    std::string_view rest = a_line;
    const std::string_view name = TakeWord(rest);
    if (const CommandSpec* spec = FindCommand(name)) {
        return spec->parse(rest);
    }
    return Refused<Command>(NoCommandError("unknown command ", name));
}

bool EndsInput(std::string_view a_line) noexcept
{
    // Ctrl+D or Ctrl+Z as a character, and only at the start of a line; further in it is ordinary
    // text.
    return !a_line.empty() && (a_line.front() == '\x04' || a_line.front() == '\x1A');
}

ScenarioReader::Step ScenarioReader::Feed(std::string_view a_text)
{
    // Blank and comment lines count too, so the numbers in errors match those an editor shows.
    ++m_number;
    // Editors on Windows may begin a UTF-8 file with a byte-order mark.
    if (m_number == 1 && a_text.starts_with("\xEF\xBB\xBF")) {
        a_text.remove_prefix(3);
    }
    ParsedLine parsed = ParseScenarioLine(a_text);
    // A line that does not parse leaves an open block as it was, so a caller that goes on can
    // still add lines to it and close it.
    if (!parsed.error.empty()) {
        return {std::nullopt, Failure{std::move(parsed.error), m_number}};
    }
    if (!parsed.command) {
        return {};
    }
    ScenarioLine line{std::move(*parsed.command), m_number};
    const bool opens = std::holds_alternative<TogetherCommand>(line.command);
    if (!m_block) {
        if (std::holds_alternative<EndCommand>(line.command)) {
            return {std::nullopt, Failure{"end without together", m_number}};
        }
        if (opens) {
            // Nothing is ready yet: the block keeps the number of its together line, and the lines
            // that follow go into its body until end.
            m_block = std::move(line);
            return {};
        }
        return {std::move(line), std::nullopt};
    }
    // The get cannot throw, since m_block is only ever filled with a TogetherCommand, in the
    // branch above.
    auto& together = std::get<TogetherCommand>(m_block->command);
    if (std::holds_alternative<EndCommand>(line.command)) {
        // Read before the move below, which takes the body away from the command that together
        // refers to.
        const bool empty = together.body.empty();
        std::optional<ScenarioLine> block = std::move(m_block);
        // Moving from an optional leaves it engaged, so without the reset the next line would
        // still be taken as part of a block.
        m_block.reset();
        if (empty) {
            return {std::nullopt, Failure{"together: the block has no lines", m_number}};
        }
        return {std::move(block), std::nullopt};
    }
    if (opens) {
        // The outer block is given up as well, so the next line fed is read as standing outside
        // any block.
        m_block.reset();
        return {std::nullopt, Failure{"together: a block cannot hold another", m_number}};
    }
    together.body.push_back(std::move(line));
    return {};
}

std::optional<Failure> ScenarioReader::Finish() const
{
    if (m_block) {
        // Names the line of the together that was left open, not the last line of the text.
        return Failure{"together without end", m_block->number};
    }
    return std::nullopt;
}

ParsedScenario ParseScenario(std::string_view a_text)
{
    ParsedScenario scenario;
    ScenarioReader reader;
    while (!a_text.empty()) {
        const std::size_t end = a_text.find('\n');
        const std::string_view text = a_text.substr(0, end);
        // A last line without a newline is still read, and a newline at the very end adds no empty
        // line after it.
        a_text = end == std::string_view::npos ? std::string_view() : a_text.substr(end + 1);
        if (EndsInput(text)) {
            // Leaves only the loop, so a block still open at this point is reported by Finish.
            break;
        }
        ScenarioReader::Step step = reader.Feed(text);
        if (step.failure) {
            // The lines that were ready before the failure stay in the result beside it.
            scenario.failure = std::move(step.failure);
            return scenario;
        }
        if (step.ready) {
            const bool quits = std::holds_alternative<QuitCommand>(step.ready->command);
            scenario.lines.push_back(std::move(*step.ready));
            // Text after a quit is not parsed, so errors there go unreported. Finish is not
            // needed, because a line by itself is ready only while no block is open. A quit inside
            // a block lands in the body and does not stop the reading.
            if (quits) {
                return scenario;
            }
        }
    }
    scenario.failure = reader.Finish();
    return scenario;
}

ParsedOptions ParseHostOptions(const std::vector<std::string>& a_arguments)
{
    HostOptions options;
    auto fail = [](std::string a_error) { return ParsedOptions{std::nullopt, std::move(a_error)}; };
    for (std::size_t i = 0; i < a_arguments.size(); ++i) {
        const std::string& argument = a_arguments[i];
        if (const OptionSpec* spec = FindOption(argument)) {
            const std::string* value = nullptr;
            // The next argument is consumed whatever it looks like, even one that begins with a
            // dash. If there is none, value stays null and apply refuses it.
            if (!spec->argument.empty() && i + 1 < a_arguments.size()) {
                value = &a_arguments[++i];
            }
            if (std::string error = spec->apply(options, value); !error.empty()) {
                return fail(std::string(spec->name) + " " + error);
            }
        } else if (argument.size() > 1 && argument.front() == '-') {
            // --receiver=FILE: the value goes after a blank.
            const std::size_t equals = argument.find('=');
            // "--receiver=a.psc" gets "did you mean --receiver a.psc?", while "--store=1" gets
            // "--store takes no value". An unknown name before the equals sign falls through to
            // the nearest-name hint.
            if (const OptionSpec* valued = equals == std::string::npos ? nullptr : FindOption(argument.substr(0, equals))) {
                const std::string name = argument.substr(0, equals);
                return fail("unknown option " + argument + "; " +
                            (valued->argument.empty() ? name + " takes no value"
                                                    : "did you mean " + name + " " + argument.substr(equals + 1) +
                                                          "? (the value goes after a blank)"));
            }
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
    // Built once and kept, so the view returned stays valid.
    static const std::string text = [] {
        static constexpr std::size_t kColumn = 28;
        const auto row = [](std::string& a_text, std::string_view a_name, std::string_view a_argument,
                            std::string_view a_summary) {
            std::string head = "  " + std::string(a_name);
            if (!a_argument.empty()) {
                head += " " + std::string(a_argument);
            }
            // Pads to column 28 but leaves at least one blank: "  --plugin PATH" is 15 characters
            // and gets 13 blanks, while a head of 30 gets one and pushes its summary to the right.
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
        // Wraps at 100 characters: with 90 in the line, a name of 9 still fits and one of 10
        // starts a new line. The size test keeps an overlong first name from leaving an empty line
        // before it.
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
