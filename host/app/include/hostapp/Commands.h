#pragma once
// Every scenario command, and the commands made of commands: repeat, on, together and end. Needs
// no operating system (see hostapp/CommandKit.h).
//
// A new command is one type (in hostapp/commands/, or here when it holds other commands) with its
// name, summary and longer text (kName, kDetails: help COMMAND prints them), one alternative of
// Command below (its place in the usage text) and one row of the scenario table in host/README.md.

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "hostapp/CommandKit.h"
#include "hostapp/commands/GameCommands.h"
#include "hostapp/commands/MenuCommands.h"
#include "hostapp/commands/PluginCommands.h"
#include "hostapp/commands/ReportCommands.h"
#include "hostreceiver/NearestName.h"

namespace hostapp {

struct Command;
struct ScenarioLine;

// repeat N COMMAND: COMMAND N times, quietly, where the repeat runs (on T repeat N COMMAND: on
// T); then one line with how long it took.
struct RepeatCommand {
    static constexpr CommandName kName{"repeat", "N COMMAND",
                                       "runs COMMAND N times quietly, then prints how long it took"};
    static constexpr std::string_view kDetails =
        "Prints nothing per run but one closing line: repeat: N runs in T ms (U us each). on T "
        "repeat N C repeats on T; repeat N on T C runs each on T. A repeat cannot hold together "
        "or end.";
    std::uint32_t count = 0;
    std::shared_ptr<const Command> repeated;  // never null
    static Parsed<RepeatCommand> Parse(std::string_view a_rest);
    template <class Stage>
    Outcome Run(Stage& a_stage) const;
};

// on THREAD COMMAND: COMMAND on one of the game's threads, waited for (repeat N on THREAD
// COMMAND: each run on THREAD).
struct OnCommand {
    static constexpr CommandName kName{"on", "THREAD COMMAND",
                                       "runs COMMAND on a game thread (main, interface, scriptN) and waits for it"};
    static constexpr std::string_view kDetails =
        "THREAD is main (the scenario's), interface, or script / script1 to script16, each "
        "started on first use and kept; COMMAND is any but together and end. on T repeat N C "
        "repeats on T, repeat N on T C runs each on T (a repeat elsewhere cannot on main).";
    std::string thread;                      // "main", "interface" or "scriptN" (GameThreadName)
    std::shared_ptr<const Command> command;  // never null; never together, end or on
    static Parsed<OnCommand> Parse(std::string_view a_rest);
    template <class Stage>
    Outcome Run(Stage& a_stage) const
    {
        return a_stage.RunOn(thread, *command);
    }
};

// together N: the lines up to end, each on its thread, all started at once, N rounds.
struct TogetherCommand {
    static constexpr CommandName kName{"together", "N",
                                       "the lines up to end start at once, each on its thread, for N rounds; waits for all"};
    static constexpr std::string_view kDetails =
        "The lines up to end run on their threads (on THREAD, else main), all started together; "
        "each runs its lines N rounds, then together: N rounds on K threads in T ms. The first "
        "failing line stops the others at their next round; a block holds no block and is not "
        "repeated.";
    std::uint32_t rounds = 0;
    std::vector<ScenarioLine> body;  // gathered by the reader up to end; never a together or end
    static Parsed<TogetherCommand> Parse(std::string_view a_rest);
    template <class Stage>
    Outcome Run(Stage& a_stage) const
    {
        return a_stage.RunTogether(*this);
    }
};

// end: closes a together block; the reader takes it, so one that runs has no block.
struct EndCommand {
    static constexpr CommandName kName{"end", "", "closes a together block"};
    static constexpr std::string_view kDetails =
        "Closes the together block above it; an end without together is an error at its line.";
    static Parsed<EndCommand> Parse(std::string_view a_rest) { return ParseBare<EndCommand>(a_rest); }
    template <class Stage>
    Outcome Run(Stage&) const
    {
        return Failure{"end without together"};
    }
};

// Every command, in the order the usage text lists them.
using CommandKinds =
    std::variant<LoadCommand, MessageCommand, BootCommand, ShowCommand, HideCommand, VarCommand, UnsetCommand,
                 FuelCommand, NoMovieCommand, NoRootCommand, EventCommand, ConsoleCommand, RepeatCommand,
                 LeaksCommand, MemoryCommand, SettingsCommand, SinksCommand, CopyCommand, FaultCommand, NewConsoleCommand,
                 OnCommand, TogetherCommand, EndCommand, HelpCommand, QuitCommand>;

// One scenario command: one of CommandKinds.
struct Command : CommandKinds {
    using CommandKinds::CommandKinds;
};

// A command with the scenario line it was read from (0: unknown).
struct ScenarioLine {
    Command command;
    std::size_t number = 0;
};

// One scenario line read: a command, nothing (blank or comment), or an error.
using ParsedLine = Parsed<Command>;

// Reads one line (a trailing carriage return is dropped). Lines that are empty, only blanks, or
// begin with # give neither command nor error. An unknown command's error suggests the nearest
// known one ("unknown command "lod"; did you mean load?").
ParsedLine ParseScenarioLine(std::string_view a_line);

// Whether a line ends the input there: one beginning with Ctrl-D or Ctrl-Z (Wine's console hands
// both over as bytes instead of ending the stream).
[[nodiscard]] bool EndsInput(std::string_view a_line) noexcept;

// Reads a scenario one line at a time, numbering the lines from 1 and gathering the lines of a
// together block up to its end, which then come ready as one line. One thread.
class ScenarioReader {
public:
    struct Step {
        std::optional<ScenarioLine> ready;  // a command to run now
        std::optional<Failure> failure;     // the line is malformed (with its number)
    };
    // a_text: the next line, without its line end (a carriage return is dropped; a byte-order
    // mark before the first is skipped).
    Step Feed(std::string_view a_text);
    // At the end of the input: a together block still open.
    [[nodiscard]] std::optional<Failure> Finish() const;
    [[nodiscard]] bool InBlock() const noexcept { return m_block.has_value(); }
    [[nodiscard]] std::size_t Number() const noexcept { return m_number; }

private:
    std::size_t m_number = 0;
    std::optional<ScenarioLine> m_block;  // a together block being gathered
};

// A scenario file read whole before anything runs: every line parsed (its commands, their
// arguments, event names, together blocks), so a slip anywhere is found first. The scenario ends
// at the end of a_text, at a line that EndsInput, or after its first quit line outside a block and
// outside repeat or on (what follows is not read, as when the input ends there).
struct ParsedScenario {
    std::vector<ScenarioLine> lines;  // in order; a together block is one
    std::optional<Failure> failure;   // the first malformed line; lines then holds what came before
};
ParsedScenario ParseScenario(std::string_view a_text);

// The canonical name of a game thread word: "main", "interface", "script" (= "script1") or
// "scriptN" for N from 1 to kMaxScriptThreads; nothing for any other word.
inline constexpr std::uint32_t kMaxScriptThreads = 16;
std::optional<std::string> GameThreadName(std::string_view a_word);

// "; did you mean script1?" for a misspelt thread word: the nearest word GameThreadName takes, or
// empty.
std::string GameThreadHint(std::string_view a_word);

// A command's name, arguments and summary, with its longer text.
struct CommandHelp {
    CommandName name;
    std::string_view details;
};

template <class... Kinds>
constexpr std::array<CommandHelp, sizeof...(Kinds)> HelpOf(const std::variant<Kinds...>*)
{
    return {CommandHelp{Kinds::kName, Kinds::kDetails}...};
}

// Every command's help, in the order of CommandKinds.
inline constexpr auto kCommandHelp = HelpOf(static_cast<const CommandKinds*>(nullptr));

// The error for a_name, which names no command: a_lead, the name quoted, and the nearest command
// when one is near ("unknown command "lod"; did you mean load?").
inline std::string NoCommandError(std::string_view a_lead, std::string_view a_name)
{
    std::vector<std::string_view> names;
    for (const CommandHelp& help : kCommandHelp) {
        names.push_back(help.name.name);
    }
    const std::string hint = hostreceiver::DidYouMean(a_name, names);
    return std::string(a_lead) + "\"" + std::string(a_name) + "\"" + (hint.empty() ? "" : "; " + hint);
}

// What help COMMAND prints: the command as the usage shows it with its summary, then its longer
// text, wrapped within 100 columns and indented by two.
inline std::string CommandHelpText(const CommandHelp& a_help)
{
    static constexpr std::size_t kWidth = 100;
    std::string text(a_help.name.name);
    if (!a_help.name.arguments.empty()) {
        text += " " + std::string(a_help.name.arguments);
    }
    text += ": " + std::string(a_help.name.summary) + "\n";
    std::string line;
    for (const std::string_view word : Words(a_help.details)) {
        if (!line.empty() && line.size() + 1 + word.size() > kWidth) {
            text += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "  " : " ") + std::string(word);
    }
    return line.empty() ? text : text + line + "\n";
}

// --- the parses and runs that need Command whole ---------------------------------------------------

// The command a_holder's line holds (repeat, on): a_rest read as a line of its own, which must
// hold a command (else a_missing) that is no together or end (else a_block).
inline ParsedLine ParseHeld(std::string_view a_holder, std::string_view a_rest, std::string_view a_missing,
                            std::string_view a_block)
{
    ParsedLine inner = ParseScenarioLine(a_rest);
    if (!inner.error.empty()) {
        return Refused<Command>(std::string(a_holder) + ": " + inner.error);
    }
    if (!inner.command) {
        return Refused<Command>(std::string(a_missing));
    }
    if (std::holds_alternative<TogetherCommand>(*inner.command) ||
        std::holds_alternative<EndCommand>(*inner.command)) {
        return Refused<Command>(std::string(a_block));
    }
    return inner;
}

inline Parsed<RepeatCommand> RepeatCommand::Parse(std::string_view a_rest)
{
    const std::string_view word = TakeWord(a_rest);
    const auto count = ReadNumber(word);
    if (!count || *count == 0) {
        return Refused<RepeatCommand>("repeat takes a count from 1 up, not \"" + std::string(word) + "\"");
    }
    ParsedLine inner = ParseHeld("repeat", a_rest, "repeat takes a command after the count",
                                 "repeat cannot repeat together or end (together takes its own number of rounds)");
    if (!inner.command) {
        return Refused<RepeatCommand>(std::move(inner.error));
    }
    return Made(RepeatCommand{*count, std::make_shared<const Command>(std::move(*inner.command))});
}

template <class Stage>
Outcome RepeatCommand::Run(Stage& a_stage) const
{
    a_stage.SetQuiet(+1);
    const auto start = std::chrono::steady_clock::now();
    Outcome failure;
    for (std::uint32_t i = 0; i < count && !failure && !a_stage.QuitRequested(); ++i) {
        failure = a_stage.RunHere(*repeated);
    }
    const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
    a_stage.SetQuiet(-1);
    if (failure || a_stage.QuitRequested()) {
        return failure;
    }
    char line[128];
    std::snprintf(line, sizeof line, "repeat: %u runs in %.3f ms (%.3f us each)", count, elapsed.count(),
                  elapsed.count() * 1000.0 / count);
    if (!a_stage.Quiet()) {
        a_stage.Print(line);
    }
    return {};
}

inline Parsed<OnCommand> OnCommand::Parse(std::string_view a_rest)
{
    const std::string_view word = TakeWord(a_rest);
    const auto thread = GameThreadName(word);
    if (!thread) {
        return Refused<OnCommand>("on takes a game thread (main, interface, script, script1 ... script" +
                                  std::to_string(kMaxScriptThreads) + "), not \"" + std::string(word) + "\"" +
                                  GameThreadHint(word));
    }
    ParsedLine inner = ParseHeld("on", a_rest, "on takes a command after the thread",
                                 "on cannot run together or end on a thread");
    if (!inner.command) {
        return Refused<OnCommand>(std::move(inner.error));
    }
    // The main thread reads the scenario and runs nothing handed to it by another thread.
    if (const auto* repeat = std::get_if<RepeatCommand>(&*inner.command)) {
        const auto* repeatedOn = std::get_if<OnCommand>(repeat->repeated.get());
        if (*thread != "main" && repeatedOn && repeatedOn->thread == "main") {
            return Refused<OnCommand>("on " + *thread +
                                      " cannot repeat on main: the main thread is the one that reads the scenario");
        }
    }
    // The outer thread is the one: "on A on B COMMAND" runs COMMAND on A.
    if (auto* nested = std::get_if<OnCommand>(&*inner.command)) {
        return Made(OnCommand{*thread, nested->command});
    }
    return Made(OnCommand{*thread, std::make_shared<const Command>(std::move(*inner.command))});
}

inline Parsed<TogetherCommand> TogetherCommand::Parse(std::string_view a_rest)
{
    const std::string_view word = TakeWord(a_rest);
    const auto rounds = ReadNumber(word);
    if (!rounds || *rounds == 0 || !OnlyBlanks(a_rest)) {
        return Refused<TogetherCommand>("together takes a number of rounds from 1 up, not \"" + std::string(word) +
                                        "\"");
    }
    TogetherCommand command;
    command.rounds = *rounds;
    return Made(std::move(command));
}

inline Parsed<HelpCommand> HelpCommand::Parse(std::string_view a_rest)
{
    const auto words = Words(a_rest);
    if (words.empty()) {
        return Made(HelpCommand{});
    }
    if (words.size() > 1) {
        return Refused<HelpCommand>("help takes one command name at the most");
    }
    for (const CommandHelp& help : kCommandHelp) {
        if (help.name.name == words[0]) {
            return Made(HelpCommand{std::string(words[0])});
        }
    }
    return Refused<HelpCommand>(NoCommandError("help: no command ", words[0]));
}

template <class Stage>
Outcome HelpCommand::Run(Stage& a_stage) const
{
    if (a_stage.Quiet()) {
        return {};
    }
    if (command.empty()) {
        a_stage.Print(HelpText(a_stage.World().EventNames()));
        return {};
    }
    for (const CommandHelp& help : kCommandHelp) {
        if (help.name.name == command) {
            a_stage.Print(CommandHelpText(help));
        }
    }
    return {};
}

}  // namespace hostapp
