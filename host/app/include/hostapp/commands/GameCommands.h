/*
 * Turns the text after a command's name into a small value, and later plays that value against the
 * stage it is run on. Each Parse checks its words and returns either the filled command or a
 * refusal with the message to show, so a malformed line is caught while the scenario is read,
 * before its Run could act. Run is const and reads just the fields Parse stored, which lets repeat
 * run the same object again and again. Four of the commands act through the stage's World and
 * report success; copy goes to the stage itself and hands back its outcome.
 */
#pragma once
// The commands that make the game act: its events, its console, its files, its faults. Needs no
// operating system (see hostapp/CommandKit.h).

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "hostapp/CommandKit.h"
#include "hostgame/EventNames.h"
#include "hostgame/Faults.h"
#include "hostreceiver/NearestName.h"

namespace hostapp {

// event NAME: one event to its sinks in registration order, until one answers stop.
struct EventCommand {
    static constexpr CommandName kName{"event", "NAME", "delivers one star map event or SaveLoadEvent to its sinks"};
    static constexpr std::string_view kDetails =
        "NAME is a star map event named as its type without the namespace "
        "(StarMapMenu_OnCancel, ...) or SaveLoadEvent, delivered to its sinks in registration "
        "order until one answers stop. An event that reaches no sink is noted at its line with "
        "what would register one.";
    // Owned text, matching an entry of kEventNames exactly when it comes from Parse.
    std::string name;
    static Parsed<EventCommand> Parse(std::string_view a_rest)
    {
        const auto words = Words(a_rest);
        // Refuses both a bare event and event A B, so words[0] exists from here on.
        if (words.size() != 1) {
            return Refused<EventCommand>("event takes one event name");
        }
        if (std::find(hostgame::kEventNames.begin(), hostgame::kEventNames.end(), words[0]) ==
            hostgame::kEventNames.end()) {
            // DidYouMean gives an empty text when no name is near; the message then falls back to
            // an example and points to help.
            const std::string hint = hostreceiver::DidYouMean(words[0], hostgame::kEventNames);
            return Refused<EventCommand>("event: unknown event \"" + std::string(words[0]) + "\"" +
                                         (hint.empty() ? " (a star map event such as StarMapMenu_OnCancel, or "
                                                         "SaveLoadEvent; help lists them)"
                                                       : "; " + hint));
        }
        return Made(EventCommand{std::string(words[0])});
    }
    // A name the parse took is one the game delivers.
    template <class Stage>
    Outcome Run(Stage& a_stage) const
    {
        // Delivery comes before the note because the note needs the number of sinks reached. An
        // empty result is noted as 0, the same as an event that found no sink.
        const std::optional<std::size_t> reached = a_stage.World().DeliverEvent(name);
        a_stage.NoteEvent(name, reached.value_or(0));
        return {};
    }
};

// console LINE: the console runs LINE as if typed.
struct ConsoleCommand {
    static constexpr CommandName kName{"console", "LINE", "the console runs LINE as if typed"};
    static constexpr std::string_view kDetails =
        "LINE is a command name, then its parameter: the next word, or a \"quoted\" text that "
        "may hold blanks (at most 255 bytes).";
    std::string line;
    static Parsed<ConsoleCommand> Parse(std::string_view a_rest)
    {
        // Just an empty rest is refused. The text is not split into words, so blanks inside a
        // quoted parameter reach the console as they were written.
        if (a_rest.empty()) {
            return Refused<ConsoleCommand>("console takes the line to run");
        }
        return Made(ConsoleCommand{std::string(a_rest)});
    }
    template <class Stage>
    Outcome Run(Stage& a_stage) const
    {
        a_stage.Notes().NoteRequest(line);
        a_stage.World().RunConsoleLine(line);
        return {};
    }
};

// copy FROM TO: the file TO replaced whole by a copy of FROM (paths below the game folder).
struct CopyCommand {
    static constexpr CommandName kName{"copy", "FROM TO",
                                       "replaces the file TO with a copy of FROM, whole (paths below the game folder)"};
    static constexpr std::string_view kDetails =
        "A copy beside TO, renamed over it, so a reader sees the old file or the new one; paths "
        "relative to the game folder (copy b.ini Data\\SFSE\\Plugins\\Kestrova.ini).";
    // Both paths stay as typed until Run, so a scenario may name a file that is put in place only
    // after the scenario has been read.
    std::string from;
    std::string to;
    static Parsed<CopyCommand> Parse(std::string_view a_rest)
    {
        // Blanks separate the paths, so neither can contain one: copy my file.ini b.ini gives
        // three words and is refused.
        const auto words = Words(a_rest);
        if (words.size() != 2) {
            return Refused<CopyCommand>("copy takes two paths, FROM and TO");
        }
        return Made(CopyCommand{std::string(words[0]), std::string(words[1])});
    }
    template <class Stage>
    Outcome Run(Stage& a_stage) const
    {
        // The outcome is passed on, so a failed replacement is the command's own failure.
        return a_stage.ReplaceFile(from, to);
    }
};

// fault SITE KIND: from now on the game raises KIND at SITE inside the plug-in's call.
struct FaultCommand {
    static constexpr CommandName kName{
        "fault", "SITE KIND",
        "from now on the game raises KIND (av, cxx, off) at SITE (getvariable, release), caught above the plug-in"};
    static constexpr std::string_view kDetails =
        "SITE getvariable (a movie root's variable query, before it fills the value) or release "
        "(a GFx value's release, after the movie took the value back); KIND av (a real read of "
        "an inaccessible page), cxx (a throw of Microsoft's C++ runtime, exception code "
        "0xE06D7363) or off. The game raises it at every call, inside the plug-in's call that "
        "reached it, and catches it above the plug-in.";
    hostgame::FaultSite site = hostgame::FaultSite::kGetVariable;
    hostgame::FaultKind kind = hostgame::FaultKind::kNone;
    static Parsed<FaultCommand> Parse(std::string_view a_rest)
    {
        const auto words = Words(a_rest);
        // Missing words become empty views instead of reads past the end. They match no site or
        // kind, so fault alone is refused with a site of "", and fault release with a kind of "".
        const std::string_view site = words.empty() ? std::string_view() : words[0];
        const std::string_view kind = words.size() < 2 ? std::string_view() : words[1];
        FaultCommand command;
        // The site is judged first, then the kind, then extra words, so the message names the
        // leftmost mistake: fault foo bar baz complains about foo.
        if (site == "getvariable") {
            command.site = hostgame::FaultSite::kGetVariable;
        } else if (site == "release") {
            command.site = hostgame::FaultSite::kReleaseValue;
        } else {
            return Refused<FaultCommand>("fault takes a site, getvariable or release, not \"" + std::string(site) +
                                         "\"");
        }
        if (kind == "av") {
            command.kind = hostgame::FaultKind::kAccessViolation;
        } else if (kind == "cxx") {
            command.kind = hostgame::FaultKind::kMicrosoftCxxThrow;
        } else if (kind == "off") {
            command.kind = hostgame::FaultKind::kNone;
        } else {
            return Refused<FaultCommand>("fault " + std::string(site) + " takes av, cxx or off, not \"" +
                                         std::string(kind) + "\"");
        }
        // Reached only with a valid site and kind, as in fault release off now.
        if (words.size() > 2) {
            return Refused<FaultCommand>("fault takes a site and a kind, nothing after them");
        }
        return Made(command);
    }
    template <class Stage>
    Outcome Run(Stage& a_stage) const
    {
        // Turning a fault off takes the same path as raising one: off arrives here as kNone for
        // the named site.
        a_stage.World().SetFault(site, kind);
        return {};
    }
};

// newconsole: the game replaces its console object; lines sent to the old one are refused.
struct NewConsoleCommand {
    static constexpr CommandName kName{"newconsole", "",
                                       "the game replaces its console object; lines sent to the old one are refused"};
    static constexpr std::string_view kDetails =
        "The console global holds a new object from then on; a plug-in's line run on an earlier "
        "one is refused (game: error: ExecuteConsoleCommand: 0x... is not the console object "
        "(it was, before the game replaced it)).";
    static Parsed<NewConsoleCommand> Parse(std::string_view a_rest) { return ParseBare<NewConsoleCommand>(a_rest); }
    template <class Stage>
    Outcome Run(Stage& a_stage) const
    {
        // Nothing is remembered between runs, so repeat 3 newconsole asks for a replacement three
        // times.
        a_stage.World().ReplaceConsoleObject();
        return {};
    }
};

}  // namespace hostapp
