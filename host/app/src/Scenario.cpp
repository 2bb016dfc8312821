#include "hostapp/Scenario.h"

#include <charconv>
#include <utility>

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

// Commands that take exactly the given number of words.
ParsedLine WithWords(Command::Kind a_kind, std::string_view a_name, std::string_view a_rest,
                     std::size_t a_count, std::string_view a_usage)
{
    std::vector<std::string_view> words;
    std::string_view rest = a_rest;
    while (!OnlyBlanks(rest)) {
        words.push_back(TakeWord(rest));
    }
    if (words.size() != a_count) {
        return Fail(std::string(a_name) + " takes " + std::string(a_usage));
    }
    Command command;
    command.kind = a_kind;
    if (a_count >= 1) {
        (a_kind == Command::Kind::kEvent ? command.text : command.menu) = std::string(words[0]);
    }
    if (a_count >= 2) {
        command.path = std::string(words[1]);
    }
    return Made(std::move(command));
}

}  // namespace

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
    using Kind = Command::Kind;

    if (name == "load" || name == "boot" || name == "leaks" || name == "memory" || name == "sinks") {
        if (!OnlyBlanks(rest)) {
            return Fail(std::string(name) + " takes nothing after it");
        }
        Command command;
        command.kind = name == "load"    ? Kind::kLoad
                       : name == "boot"  ? Kind::kBoot
                       : name == "leaks" ? Kind::kLeaks
                       : name == "sinks" ? Kind::kSinks
                                         : Kind::kMemory;
        return Made(std::move(command));
    }
    if (name == "message") {
        const std::string_view word = TakeWord(rest);
        const auto type = ReadNumber(word);
        if (!type || !OnlyBlanks(rest)) {
            return Fail("message takes one unsigned 32-bit message type, not \"" +
                        std::string(word) + "\"");
        }
        Command command;
        command.kind = Kind::kMessage;
        command.number = *type;
        return Made(std::move(command));
    }
    if (name == "show") {
        return WithWords(Kind::kShow, name, rest, 1, "one menu name");
    }
    if (name == "hide") {
        return WithWords(Kind::kHide, name, rest, 1, "one menu name");
    }
    if (name == "nomovie") {
        return WithWords(Kind::kNoMovie, name, rest, 1, "one menu name");
    }
    if (name == "noroot") {
        return WithWords(Kind::kNoRoot, name, rest, 1, "one menu name");
    }
    if (name == "unset") {
        return WithWords(Kind::kUnset, name, rest, 2, "a menu name and a variable path");
    }
    if (name == "event") {
        return WithWords(Kind::kEvent, name, rest, 1, "one event name");
    }
    if (name == "var") {
        Command command;
        command.kind = Kind::kVar;
        command.menu = std::string(TakeWord(rest));
        command.path = std::string(TakeWord(rest));
        const std::string_view kindWord = TakeWord(rest);
        if (command.menu.empty() || command.path.empty() || kindWord.empty()) {
            return Fail("var takes MENU PATH KIND VALUE");
        }
        const auto kind = hostgame::ParseVariableKind(kindWord);
        if (!kind) {
            return Fail("var: unknown kind \"" + std::string(kindWord) +
                        "\" (string, managed, wstring, bool, int, uint, number, object, undefined)");
        }
        // rest is now the value: everything after the single blank that follows KIND.
        hostgame::ParsedVariable value = hostgame::ParseVariableValue(*kind, rest);
        if (!value.value) {
            return Fail("var: " + value.error);
        }
        command.value = std::move(*value.value);
        return Made(std::move(command));
    }
    if (name == "console") {
        if (rest.empty()) {
            return Fail("console takes the line to run");
        }
        Command command;
        command.kind = Kind::kConsole;
        command.text = std::string(rest);
        return Made(std::move(command));
    }
    if (name == "repeat") {
        const std::string_view word = TakeWord(rest);
        const auto count = ReadNumber(word);
        if (!count || *count == 0) {
            return Fail("repeat takes a count from 1 up, not \"" + std::string(word) + "\"");
        }
        ParsedLine inner = ParseScenarioLine(rest);
        if (!inner.error.empty()) {
            return Fail("repeat: " + inner.error);
        }
        if (!inner.command) {
            return Fail("repeat takes a command after the count");
        }
        Command command;
        command.kind = Kind::kRepeat;
        command.number = *count;
        command.repeated = std::make_shared<const Command>(std::move(*inner.command));
        return Made(std::move(command));
    }
    return Fail("unknown command \"" + std::string(name) + "\"");
}

ParsedOptions ParseHostOptions(const std::vector<std::string>& a_arguments)
{
    HostOptions options;
    auto fail = [](std::string a_error) { return ParsedOptions{std::nullopt, std::move(a_error)}; };
    for (std::size_t i = 0; i < a_arguments.size(); ++i) {
        const std::string& argument = a_arguments[i];
        auto value = [&]() -> const std::string* {
            return i + 1 < a_arguments.size() ? &a_arguments[++i] : nullptr;
        };
        if (argument == "--plugin" || argument == "--receiver") {
            const std::string* path = value();
            if (!path || path->empty()) {
                return fail(argument + " takes a path");
            }
            (argument == "--plugin" ? options.plugin : options.receiver) = std::filesystem::path(*path);
        } else if (argument == "--interface-version") {
            const std::string* number = value();
            std::uint32_t version = 0;
            const char* end = number ? number->data() + number->size() : nullptr;
            if (!number || number->empty() ||
                std::from_chars(number->data(), end, version, 10).ptr != end) {
                return fail("--interface-version takes an unsigned 32-bit number");
            }
            options.interfaceVersion = version;
        } else if (argument == "--store") {
            options.store = true;
        } else if (argument == "--keep-address-library") {
            options.keepAddressLibrary = true;
        } else if (argument == "--no-messaging") {
            options.noMessaging = true;
        } else if (argument == "--no-menu-interface") {
            options.noMenuInterface = true;
        } else if (argument == "--refuse-listener") {
            options.refuseListener = true;
        } else if (argument == "--no-ui") {
            options.noUi = true;
        } else if (argument == "--no-SetSubgraphToDebug") {
            options.noSetSubgraphToDebug = true;
        } else if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument.size() > 1 && argument.front() == '-') {
            return fail("unknown option " + argument);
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
    return "usage: Starfield.exe [options] [SCENARIO]\n"
           "Runs in a game folder: plug-ins come from Data\\SFSE\\Plugins below the working directory.\n"
           "SCENARIO is a file, or - for standard input; with none, an interactive prompt.\n"
           "options:\n"
           "  --plugin PATH             load only this plug-in DLL\n"
           "  --store                   the Microsoft Store build (no steam_api64.dll)\n"
           "  --keep-address-library    write no address library, use the file that is there\n"
           "  --receiver FILE.psc       check every CGF call against this script's Global functions\n"
           "  --no-messaging            no messaging interface\n"
           "  --no-menu-interface       no menu interface\n"
           "  --refuse-listener         messaging listener registration returns false\n"
           "  --interface-version N     every interface reports version N\n"
           "  --no-ui                   the UI global holds null\n"
           "  --no-SetSubgraphToDebug   the command table lacks SetSubgraphToDebug\n"
           "commands: load, message N, boot, show MENU, hide MENU, var MENU PATH KIND VALUE,\n"
           "  unset MENU PATH, nomovie MENU, noroot MENU, event NAME, console LINE,\n"
           "  repeat N COMMAND, leaks, memory, sinks\n";
}

}  // namespace hostapp
