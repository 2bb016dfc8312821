#pragma once
// The scenario language of Starfield.exe, one command a line (the commands: hostapp/Commands.h),
// and the host's command-line options. Needs no operating system.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hostapp/Commands.h"
#include "hostapp/Usage.h"

namespace hostapp {

// One scenario command as the tables list it: its name, its arguments, its summary and its
// parser, from its type (hostapp/Commands.h). The usage text and the scenario table of
// host/README.md come from this table (a test holds the page to it), and whatever lists or
// suggests commands loops over it.
struct CommandSpec {
    std::string_view name;       // the word that starts the line, e.g. "var"
    std::string_view arguments;  // as the usage shows them, e.g. "MENU PATH KIND VALUE"; may be empty
    std::string_view summary;    // one line
    // Reads what follows the name (a_rest: the line after the single blank that follows it).
    ParsedLine (*parse)(std::string_view a_rest);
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

}  // namespace hostapp
