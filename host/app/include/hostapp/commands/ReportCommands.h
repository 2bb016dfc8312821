#pragma once
// The commands that report what the game and the host hold, and the one that ends the run. Needs
// no operating system (see hostapp/CommandKit.h).

#include <string>
#include <string_view>

#include "hostapp/CommandKit.h"
#include "hostapp/Usage.h"
#include "hostgame/Records.h"

namespace hostapp {

// The line of leaks and of the end of a run with anything outstanding.
inline std::string LeaksLine(const hostgame::Counters& a_counters)
{
    return "leaks: game strings " + std::to_string(a_counters.gameStrings) + ", GFx values " +
           std::to_string(a_counters.gfxValues) + ", managed strings " + std::to_string(a_counters.managedStrings);
}

// leaks: the counters, also inside repeat.
struct LeaksCommand {
    static constexpr CommandName kName{"leaks", "", "prints the counters of what the plug-in was handed and kept"};
    static constexpr std::string_view kDetails =
        "One line: leaks: game strings N, GFx values M, managed strings K. Printed inside "
        "repeat too.";
    static Parsed<LeaksCommand> Parse(std::string_view a_rest) { return ParseBare<LeaksCommand>(a_rest); }
    template <class Stage>
    Outcome Run(Stage& a_stage) const
    {
        a_stage.Print(LeaksLine(a_stage.World().GetCounters()));
        return {};
    }
};

// memory: the process's memory; nothing inside repeat.
struct MemoryCommand {
    static constexpr CommandName kName{"memory", "", "prints the process's private and committed private bytes"};
    static constexpr std::string_view kDetails =
        "memory: private bytes N, committed private bytes M (N is PrivateUsage, which Wine "
        "reports as 0; M sums the committed private regions, where every heap growth shows). "
        "Nothing inside repeat.";
    static Parsed<MemoryCommand> Parse(std::string_view a_rest) { return ParseBare<MemoryCommand>(a_rest); }
    template <class Stage>
    Outcome Run(Stage& a_stage) const
    {
        return PrintReport(a_stage, [&] { return a_stage.MemoryLine(); });
    }
};

// settings: what Kestrova read from Kestrova.ini at its last reload, from its log.
struct SettingsCommand {
    static constexpr CommandName kName{"settings", "",
                                       "prints the settings Kestrova read at its last reload (from its log file)"};
    static constexpr std::string_view kDetails =
        "What Kestrova read from Kestrova.ini at its last reload, from its log file: settings: "
        "sScriptName=X and one line per switch (settings: bOnCancel=false). When the log holds "
        "no reload, a line says why: no plug-in loaded yet, none was loaded, no SaveLoadEvent "
        "sent yet, the SaveLoadEvent reached no sink, or it came while MainMenu or PauseMenu "
        "was open. Nothing inside repeat.";
    static Parsed<SettingsCommand> Parse(std::string_view a_rest) { return ParseBare<SettingsCommand>(a_rest); }
    template <class Stage>
    Outcome Run(Stage& a_stage) const
    {
        return PrintReport(a_stage, [&] { return a_stage.SettingsLines(); });
    }
};

// sinks: one line per registration, numbered in the order the game received them; nothing inside
// repeat.
struct SinksCommand {
    static constexpr CommandName kName{"sinks", "", "prints every event sink registration so far, in order"};
    static constexpr std::string_view kDetails =
        "sink: N SOURCE (commands taken over: K), SOURCE the event type without the namespace "
        "(MenuOpenCloseEvent for the UI object's), K how many console command records no longer "
        "held the game's own handler when the sink was registered. Nothing inside repeat.";
    static Parsed<SinksCommand> Parse(std::string_view a_rest) { return ParseBare<SinksCommand>(a_rest); }
    template <class Stage>
    Outcome Run(Stage& a_stage) const
    {
        if (a_stage.Quiet()) {
            return {};
        }
        std::size_t number = 0;
        for (const hostgame::SinkRegistration& registration : a_stage.World().SinkRegistrations()) {
            a_stage.Print("sink: " + std::to_string(++number) + " " + registration.eventName +
                          " (commands taken over: " + std::to_string(registration.commandsTakenOver) + ")");
        }
        return {};
    }
};

// help: the usage text of --help; help COMMAND: that command's longer text (its kDetails). Nothing
// inside repeat. Parse and Run are in hostapp/Commands.h, beside the table of every command.
struct HelpCommand {
    static constexpr CommandName kName{"help", "", "prints this text: the options, the commands and the event names"};
    static constexpr std::string_view kDetails =
        "help alone prints the usage text with the event names; help COMMAND prints that "
        "command's longer text. Nothing inside repeat.";
    std::string command;  // empty: the whole usage text
    static Parsed<HelpCommand> Parse(std::string_view a_rest);
    template <class Stage>
    Outcome Run(Stage& a_stage) const;
};

// quit: the reader takes no more lines.
struct QuitCommand {
    static constexpr CommandName kName{"quit", "", "ends the run here, as the end of the input does"};
    static constexpr std::string_view kDetails =
        "The reader takes no more lines: the scenario ends at its first quit that is not inside "
        "repeat, on or a block, and what follows is not read. Ends with exit code 0 (or that of "
        "--strict's verdict).";
    static Parsed<QuitCommand> Parse(std::string_view a_rest) { return ParseBare<QuitCommand>(a_rest); }
    template <class Stage>
    Outcome Run(Stage& a_stage) const
    {
        a_stage.Quit();
        return {};
    }
};

}  // namespace hostapp
