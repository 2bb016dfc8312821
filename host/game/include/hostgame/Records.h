#pragma once
// What the game's side shares between its facade (World.h) and its parts: the options of a world,
// the records of what the game did, the counters of what it handed out, the sink registrations,
// the runs of its own command handlers, a movie's state and the services' addresses. Needs no
// operating system.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace hostgame {

// The fault switches of the game's side, fixed for the life of a world.
struct WorldOptions {
    bool noUi = false;                  // the UI global holds null
    bool noSetSubgraphToDebug = false;  // the command table lacks "SetSubgraphToDebug"
    bool keepMenus = false;             // menu objects (and their values) live for the whole run
};

// The console lines the game refused to run: a command it does not know ("Script command "X" not
// found."), a parameter or a CGF line it cannot read, a line sent to what is not the console object,
// a null line.
struct ConsoleRefusals {
    std::uint64_t count = 0;
    std::string first;  // what the game said of the first one; empty while count is 0
};

// Outstanding resources the plug-in was handed and has not given back.
struct Counters {
    std::int64_t gameStrings = 0;     // made by MakeGameString, not yet released
    std::int64_t gfxValues = 0;       // values filled by GetMovieVariable, not yet released
    std::int64_t managedStrings = 0;  // movie-managed string references among those values

    [[nodiscard]] bool AnyOutstanding() const noexcept
    {
        return gameStrings != 0 || gfxValues != 0 || managedStrings != 0;
    }
    friend bool operator==(const Counters&, const Counters&) = default;
};

// A global Papyrus function called through CGF.
struct PapyrusCall {
    std::string script;     // the text before the first full stop inside the quotes
    std::string function;   // the text after it
    std::string arguments;  // everything after the blank that follows the closing quote, verbatim
    bool typed = false;     // the CGF line was typed in the console, not run by a plug-in
};

// One thing the game did or noticed, in the order it happened.
struct Record {
    enum class Kind {
        kConsoleLine,   // a console line run; text: the line
        kPapyrusCall,   // a global Papyrus function called by CGF; text: "SCRIPT.FUNCTION ARGS"
        kConsolePrint,  // a line printed in the console; text: the line
        kComplaint,     // the game caught a caller misusing it; text: what and who
        // a plug-in read a movie variable the menu's movie does not have (the read answered
        // false); text: the path asked for, menu: the menu's name
        kMissingVariable,
        // the game caught, above a plug-in, a fault it raised inside the plug-in's call
        // (SetFault); text: "caught exception 0xC0000005 raised inside a plug-in call (CALL)",
        // CALL naming it: "ProcessEvent of EVENT", "the command handler of NAME", "a menu
        // callback for MENU"
        kCaughtFault,
    };
    Kind kind;
    std::string text;
    PapyrusCall call{};  // kPapyrusCall: the call itself
    std::string menu{};  // kMissingVariable: the menu whose movie was asked
    // kConsolePrint: the console's complaint about a line it refused to run (counted in
    // ConsoleRefusals); refusedCommand: the command name it does not know, else empty.
    bool refused = false;
    std::string refusedCommand{};
};

// One RegisterEventSink call, in call order.
struct SinkRegistration {
    std::string eventName;  // "StarMapMenu_OnCancel", "SaveLoadEvent", "MenuOpenCloseEvent", ...
    const void* sink;       // the plug-in's object, as it was handed over
    // Command table records whose handler was no longer the game's own when this sink came:
    // tells whether a plug-in registered before or after taking over a command.
    std::size_t commandsTakenOver = 0;
};

// One run of a command handler of the game's own (an entry the plug-in did not take over).
struct CommandRun {
    std::string command;    // the entry's name
    std::string parameter;  // the parameter text its handler received (length byte honoured)
};

// What a menu's movie looks like to the plug-in.
enum class MovieState {
    kMovieWithRoot,     // the default
    kMovieWithoutRoot,  // "noroot": the movie's root is null
    kNoMovie,           // "nomovie": the menu's movie is null
};

// A game function or global the plug-in reaches by address identifier.
struct ServiceAddress {
    std::uint64_t id;
    std::string_view name;    // the service, e.g. "RegisterEventSink" or "GameUI"
    std::uintptr_t address;   // in this process
};

}  // namespace hostgame
