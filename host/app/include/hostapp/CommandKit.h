#pragma once
// What every scenario command is written with: its name in the usage text, the words of its line,
// what its parse gives and how its run fails. Needs no operating system.
//
// A command is one type (hostapp/commands/*.h, hostapp/Commands.h): its name, arguments and
// summary (kName), its fields, its parse (Parse: the line after the name) and its run (Run). Run is
// a template over the interpreter it runs in (host/app/src/Interpreter.h, Windows only) and is
// instantiated there alone, so the commands' headers stay system-free and their parsers build
// natively too.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hostbase/ExitCode.h"

namespace hostapp {

// A command's name, its arguments as the usage shows them, and its one-line summary.
struct CommandName {
    std::string_view name;       // the word that starts the line, e.g. "var"
    std::string_view arguments;  // e.g. "MENU PATH KIND VALUE"; may be empty
    std::string_view summary;
};

// What a parse gives: the command, or the error that says why the line is malformed.
template <class Kind>
struct Parsed {
    std::optional<Kind> command;
    std::string error;  // set when command is empty and the line was not blank
};

// A scenario command that failed as it ran: what went wrong, the line it was read from, and the
// exit code the run ends with.
struct Failure {
    std::string text;
    std::size_t line = 0;  // 0: the line being run
    hostbase::ExitCode exitCode = hostbase::ExitCode::kBadScenario;
};

// What a command's run gives: nothing, or why the run stops.
using Outcome = std::optional<Failure>;

template <class Kind>
Parsed<Kind> Made(Kind a_command)
{
    return {std::move(a_command), {}};
}

template <class Kind>
Parsed<Kind> Refused(std::string a_error)
{
    return {std::nullopt, std::move(a_error)};
}

[[nodiscard]] constexpr bool IsBlank(char a_c) noexcept { return a_c == ' ' || a_c == '\t'; }

[[nodiscard]] constexpr bool OnlyBlanks(std::string_view a_text) noexcept
{
    for (const char c : a_text) {
        if (!IsBlank(c)) {
            return false;
        }
    }
    return true;
}

// Splits off the first word; a_rest keeps what follows the single blank after it.
std::string_view TakeWord(std::string_view& a_rest);

// Every blank-separated word of a_rest.
std::vector<std::string_view> Words(std::string_view a_rest);

// A decimal unsigned 32-bit number, the whole of a_word; nothing for anything else.
std::optional<std::uint32_t> ReadNumber(std::string_view a_word);

// A command that takes nothing after its name.
template <class Kind>
Parsed<Kind> ParseBare(std::string_view a_rest)
{
    if (!OnlyBlanks(a_rest)) {
        return Refused<Kind>(std::string(Kind::kName.name) + " takes nothing after it");
    }
    return Made(Kind{});
}

// A report command's run: the text a_report makes, printed unless the stage is quiet (inside
// repeat, where it is not even made).
template <class Stage, class Report>
Outcome PrintReport(Stage& a_stage, Report a_report)
{
    if (!a_stage.Quiet()) {
        a_stage.Print(a_report());
    }
    return {};
}

// A command that takes one menu name: Kind has a member menu.
template <class Kind>
Parsed<Kind> ParseOneMenu(std::string_view a_rest)
{
    const auto words = Words(a_rest);
    if (words.size() != 1) {
        return Refused<Kind>(std::string(Kind::kName.name) + " takes one menu name");
    }
    Kind command;
    command.menu = std::string(words[0]);
    return Made(std::move(command));
}

}  // namespace hostapp
