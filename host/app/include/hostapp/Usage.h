#pragma once
// The usage text of Starfield.exe: its options, its commands and its exit codes, one line each,
// from their tables. Needs no operating system.

#include <span>
#include <string>
#include <string_view>

namespace hostapp {

// The usage text: the options, the commands and the exit codes, one line each, from the tables.
std::string_view UsageText() noexcept;

// What --help and the help command print: the usage text, then the names the event command takes
// (a_eventNames, the game's list), several a line, under a heading that points to --list-events.
std::string HelpText(std::span<const std::string_view> a_eventNames);

}  // namespace hostapp
