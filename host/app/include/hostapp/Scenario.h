#pragma once
// The scenario language of Starfield.exe, one command a line, and the host's command-line
// options. Needs no operating system.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
        kUnset,    // unset MENU PATH
        kEvent,    // event NAME
        kConsole,  // console LINE
        kRepeat,   // repeat N COMMAND
        kLeaks,    // leaks
        kMemory,   // memory
        kSinks,    // sinks
        kNoMovie,  // nomovie MENU
        kNoRoot,   // noroot MENU
    };
    Kind kind = Kind::kLeaks;
    std::uint32_t number = 0;  // kMessage: the type; kRepeat: the count
    std::string menu;          // kShow, kHide, kVar, kUnset, kNoMovie, kNoRoot
    std::string path;          // kVar, kUnset
    std::string text;          // kEvent: the name; kConsole: the line
    hostgame::MovieVariable value;      // kVar
    std::shared_ptr<const Command> repeated;  // kRepeat
};

// One scenario line read: a command, nothing (blank or comment), or an error.
struct ParsedLine {
    std::optional<Command> command;
    std::string error;  // set for an unknown command or a malformed argument
};

// Reads one line (a trailing carriage return is dropped). Lines that are empty, only blanks, or
// begin with # give neither command nor error.
ParsedLine ParseScenarioLine(std::string_view a_line);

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
    bool help = false;                              // --help
    std::optional<std::string> scenario;            // a file, or "-" for standard input
};

struct ParsedOptions {
    std::optional<HostOptions> options;
    std::string error;  // set when the command line is malformed
};

// a_arguments without the program name.
ParsedOptions ParseHostOptions(const std::vector<std::string>& a_arguments);

// The usage text printed by --help.
std::string_view UsageText() noexcept;

}  // namespace hostapp
