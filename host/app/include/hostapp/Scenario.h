#pragma once
// The scenario language of Starfield.exe, one command a line, and the host's command-line
// options. Needs no operating system.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hostgame/Faults.h"
#include "hostgame/MovieVariable.h"

namespace hostapp {

struct Command {
    enum class Kind {
        kLoad,     // load
        kMessage,  // message N
        kBoot,     // boot: load, then message 2
        kShow,     // show MENU
        kHide,     // hide MENU
        kVar,      // var MENU PATH KIND VALUE
        kFuel,     // fuel AMOUNT TEXT: the two var commands of the star map's fuel meter
        kUnset,    // unset MENU PATH
        kEvent,    // event NAME
        kConsole,  // console LINE
        kRepeat,   // repeat N COMMAND
        kLeaks,    // leaks
        kMemory,   // memory
        kSinks,    // sinks
        kNoMovie,  // nomovie MENU
        kNoRoot,   // noroot MENU
        kTogether, // together N: the lines up to end run at once, each on its thread, N rounds
        kEnd,      // end: closes a together block
        kNewConsole,  // newconsole: the game replaces its console object
        kCopy,     // copy FROM TO: a file of the game folder replaced whole by another
        kFault,    // fault SITE KIND: from now on the game raises KIND there, inside the plug-in's call
        kHelp,     // help
        kQuit,     // quit
    };
    Kind kind = Kind::kLeaks;
    std::uint32_t number = 0;  // kMessage: the type; kRepeat: the count; kTogether: the rounds
    std::string menu;          // kShow, kHide, kVar, kUnset, kNoMovie, kNoRoot
    std::string path;          // kVar, kUnset; kCopy: FROM
    std::string text;          // kEvent: the name; kConsole: the line; kCopy: TO
    hostgame::MovieVariable value;      // kVar
    hostgame::FaultSite faultSite = hostgame::FaultSite::kGetVariable;  // kFault
    hostgame::FaultKind faultKind = hostgame::FaultKind::kNone;         // kFault
    std::shared_ptr<const Command> repeated;  // kRepeat
    // The game thread it runs on: "main", "interface" or "scriptN" (N from 1); empty: the thread
    // that reads the scenario, which is the game's main thread. Set by "on THREAD COMMAND".
    std::string thread;
    std::size_t line = 0;        // the scenario line it was read from (set by the reader; 0: unknown)
    std::vector<Command> body;   // kTogether: the block's lines, in order; kFuel: its two kVar commands
};

// The canonical name of a game thread word: "main", "interface", "script" (= "script1") or
// "scriptN" for N from 1 to kMaxScriptThreads; nothing for any other word.
inline constexpr std::uint32_t kMaxScriptThreads = 16;
std::optional<std::string> GameThreadName(std::string_view a_word);

// One scenario line read: a command, nothing (blank or comment), or an error.
struct ParsedLine {
    std::optional<Command> command;
    std::string error;  // set for an unknown command or a malformed argument
};

// Reads one line (a trailing carriage return is dropped). Lines that are empty, only blanks, or
// begin with # give neither command nor error. An unknown command's error suggests the nearest
// known one ("unknown command "lod"; did you mean load?").
ParsedLine ParseScenarioLine(std::string_view a_line);

// One scenario command: the one place its name, its arguments, its summary and its parser live.
// The usage text and the README's scenario table come from this table (a test holds the README
// to it), and whatever lists or suggests commands loops over it.
struct CommandSpec {
    std::string_view name;       // the word that starts the line, e.g. "var"
    std::string_view arguments;  // as the usage shows them, e.g. "MENU PATH KIND VALUE"; may be empty
    std::string_view summary;    // one line
    // Reads what follows the name (a_rest: the line after the single blank that follows it).
    ParsedLine (*parse)(const CommandSpec& a_spec, std::string_view a_rest);
};

// Every scenario command, in the order the usage text lists them.
std::span<const CommandSpec> CommandTable() noexcept;

// The command named a_name (exact), or null.
const CommandSpec* FindCommand(std::string_view a_name) noexcept;

// The host's command line.
struct HostOptions {
    std::optional<std::filesystem::path> plugin;    // --plugin PATH
    std::optional<std::filesystem::path> receiver;  // --receiver FILE.psc
    bool store = false;                             // --store
    bool keepAddressLibrary = false;                // --keep-address-library
    bool noMessaging = false;                       // --no-messaging
    bool noMenuInterface = false;                   // --no-menu-interface
    bool refuseListener = false;                    // --refuse-listener
    std::optional<std::uint32_t> interfaceVersion;  // --interface-version N
    bool noUi = false;                              // --no-ui
    bool noSetSubgraphToDebug = false;              // --no-SetSubgraphToDebug
    bool keepMenus = false;                         // --keep-menus
    bool strict = false;                            // --strict (needs --receiver)
    bool help = false;                              // --help
    bool listEvents = false;                        // --list-events
    std::optional<std::string> scenario;            // a file, or "-" for standard input
};

struct ParsedOptions {
    std::optional<HostOptions> options;
    std::string error;  // set when the command line is malformed
};

// a_arguments without the program name. An unknown option's error suggests the nearest known one.
ParsedOptions ParseHostOptions(const std::vector<std::string>& a_arguments);

// One command-line option: the one place its name, its argument, its summary and its effect live.
struct OptionSpec {
    std::string_view name;      // e.g. "--plugin"
    std::string_view argument;  // e.g. "PATH"; empty for a switch, which takes no value
    std::string_view summary;   // one line
    // Sets the option; a_value is the argument (null for a switch). The error text, or empty.
    std::string (*apply)(HostOptions& a_options, const std::string* a_value);
    std::string_view alias = {};  // another spelling, e.g. "-h"; may be empty
};

// Every option, in the order the usage text lists them.
std::span<const OptionSpec> OptionTable() noexcept;

// The option spelt a_name (its name or alias), or null.
const OptionSpec* FindOption(std::string_view a_name) noexcept;

// The usage text: the options and the commands, one line each, from the tables.
std::string_view UsageText() noexcept;

// What --help and the help command print: the usage text, then the names the event command takes
// (a_eventNames, the game's list), several a line, under a heading that points to --list-events.
std::string HelpText(std::span<const std::string_view> a_eventNames);

}  // namespace hostapp
