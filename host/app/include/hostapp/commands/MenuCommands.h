#pragma once
// The commands on the game's menus and their movies. Needs no operating system (see
// hostapp/CommandKit.h).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hostapp/CommandKit.h"
#include "hostgame/MovieVariable.h"
#include "hostgame/Records.h"
#include "hostreceiver/ReceiverReference.h"

namespace hostapp {

// show MENU: the menu callbacks receive it, the game marks it open and sends its opening event.
struct ShowCommand {
    static constexpr CommandName kName{"show", "MENU",
                                       "MENU comes up: menu callbacks, then marked open, then its opening event"};
    static constexpr std::string_view kDetails =
        "The menu callbacks run, then MENU is marked open, then its MenuOpenCloseEvent "
        "(opening) reaches the sinks. MENU is made on first mention; a show or hide while "
        "another thread shows or hides MENU waits for it.";
    std::string menu;
    static Parsed<ShowCommand> Parse(std::string_view a_rest) { return ParseOneMenu<ShowCommand>(a_rest); }
    template <class Stage>
    Outcome Run(Stage& a_stage) const
    {
        a_stage.Notes().NoteMenu(kName.name, menu);
        a_stage.World().ShowMenu(menu);
        return {};
    }
};

// hide MENU: the game sends its closing event and marks it closed.
struct HideCommand {
    static constexpr CommandName kName{"hide", "MENU", "MENU's closing event, then marked closed"};
    static constexpr std::string_view kDetails =
        "MENU's MenuOpenCloseEvent (closing) reaches the sinks, then MENU is marked closed and, "
        "unless --keep-menus, its object, movie and root are freed: a plug-in that uses them, "
        "or a value its movie handed out, after that faults (exit code 4).";
    std::string menu;
    static Parsed<HideCommand> Parse(std::string_view a_rest) { return ParseOneMenu<HideCommand>(a_rest); }
    template <class Stage>
    Outcome Run(Stage& a_stage) const
    {
        a_stage.Notes().NoteMenu(kName.name, menu);
        a_stage.World().HideMenu(menu);
        return {};
    }
};

// var MENU PATH KIND VALUE: sets a variable of the menu's movie; VALUE is the rest of the line
// after the single blank that follows KIND, verbatim.
struct VarCommand {
    static constexpr CommandName kName{"var", "MENU PATH KIND VALUE",
                                       "sets a variable of MENU's movie (KIND: string, managed, wstring, bool, ...)"};
    static constexpr std::string_view kDetails =
        "KIND string, managed, wstring (UTF-8), bool (true, false), int, uint (32-bit), number "
        "(finite), object or undefined; VALUE the rest of the line after one blank. It carries "
        "over to MENU's next object.";
    std::string menu;
    std::string path;
    hostgame::MovieVariable value;
    static Parsed<VarCommand> Parse(std::string_view a_rest)
    {
        VarCommand command;
        command.menu = std::string(TakeWord(a_rest));
        command.path = std::string(TakeWord(a_rest));
        const std::string_view kindWord = TakeWord(a_rest);
        if (command.menu.empty() || command.path.empty() || kindWord.empty()) {
            return Refused<VarCommand>("var takes MENU PATH KIND VALUE");
        }
        const auto kind = hostgame::ParseVariableKind(kindWord);
        if (!kind) {
            return Refused<VarCommand>("var: unknown kind \"" + std::string(kindWord) +
                                       "\" (string, managed, wstring, bool, int, uint, number, object, undefined)");
        }
        // a_rest is now the value: everything after the single blank that follows KIND.
        hostgame::ParsedVariable value = hostgame::ParseVariableValue(*kind, a_rest);
        if (!value.value) {
            return Refused<VarCommand>("var: " + value.error);
        }
        command.value = std::move(*value.value);
        return Made(std::move(command));
    }
    template <class Stage>
    Outcome Run(Stage& a_stage) const
    {
        a_stage.Notes().NoteMenu(kName.name, menu);
        a_stage.Notes().NoteVariable(menu, path);
        a_stage.World().SetVariable(menu, path, value);
        return {};
    }
};

// unset MENU PATH: removes the variable; a path the scenario never set gets a note.
struct UnsetCommand {
    static constexpr CommandName kName{"unset", "MENU PATH", "removes a variable of MENU's movie"};
    static constexpr std::string_view kDetails =
        "Reading the variable then fails. A PATH the scenario never set gets a note with the "
        "nearest one it set (FILE:LINE: note: unset: MENU has no variable PATH; did you mean "
        "...?), and the run goes on.";
    std::string menu;
    std::string path;
    static Parsed<UnsetCommand> Parse(std::string_view a_rest)
    {
        const auto words = Words(a_rest);
        if (words.size() != 2) {
            return Refused<UnsetCommand>("unset takes a menu name and a variable path");
        }
        return Made(UnsetCommand{std::string(words[0]), std::string(words[1])});
    }
    template <class Stage>
    Outcome Run(Stage& a_stage) const
    {
        a_stage.Notes().NoteMenu(kName.name, menu);
        a_stage.Notes().NoteUnset(menu, path);
        a_stage.World().UnsetVariable(menu, path);
        return {};
    }
};

// fuel AMOUNT TEXT: the star map's fuel meter, as two var lines would set it. The game's fields
// are text fields, so both readings are strings: AMOUNT is one word, TEXT the rest of the line
// after the single blank that follows it, verbatim.
struct FuelCommand {
    static constexpr CommandName kName{"fuel", "AMOUNT TEXT",
                                       "sets the star map's fuel meter: its amount and data texts (fuel 75 12.5 LY)"};
    static constexpr std::string_view kDetails =
        "As two var lines on GalaxyStarMapMenu would: the amount field (... "
        "MeterAmount_mc.amount_tf.text) the string AMOUNT, one word, and the data field (... "
        "Data_mc.text_tf.text) the rest of the line (fuel 75 12.5 LY); fuel n/a 30 LY has no "
        "number.";
    std::vector<VarCommand> sets;  // the amount's, then the data's
    static Parsed<FuelCommand> Parse(std::string_view a_rest)
    {
        const std::string_view amount = TakeWord(a_rest);
        if (amount.empty() || a_rest.empty()) {
            return Refused<FuelCommand>(
                "fuel takes AMOUNT TEXT, the fuel meter's amount (one word) and data texts: fuel 75 12.5 LY");
        }
        FuelCommand command;
        const std::pair<hostreceiver::FuelMeterField, std::string_view> fields[] = {
            {hostreceiver::kFuelAmount, amount}, {hostreceiver::kFuelData, a_rest}};
        for (const auto& [field, text] : fields) {
            command.sets.push_back({std::string(hostreceiver::kStarMapMenu), std::string(field.path),
                                    hostgame::MovieVariable::String(text)});
        }
        return Made(std::move(command));
    }
    template <class Stage>
    Outcome Run(Stage& a_stage) const
    {
        for (const VarCommand& set : sets) {
            set.Run(a_stage);
        }
        return {};
    }
};

// nomovie MENU, noroot MENU: what the menu's movie looks like to the plug-in from now on.
template <hostgame::MovieState State>
struct MovieStateCommand {
    static constexpr CommandName kName = State == hostgame::MovieState::kNoMovie
                                             ? CommandName{"nomovie", "MENU", "MENU has no movie"}
                                             : CommandName{"noroot", "MENU", "MENU's movie has no root"};
    static constexpr std::string_view kDetails =
        State == hostgame::MovieState::kNoMovie
            ? "MENU's object holds no movie from now on; it carries over to MENU's next object."
            : "MENU's movie holds no ActionScript root from now on; it carries over to MENU's next object.";
    std::string menu;
    static Parsed<MovieStateCommand> Parse(std::string_view a_rest)
    {
        return ParseOneMenu<MovieStateCommand>(a_rest);
    }
    template <class Stage>
    Outcome Run(Stage& a_stage) const
    {
        a_stage.Notes().NoteMenu(kName.name, menu);
        a_stage.World().SetMovieState(menu, State);
        return {};
    }
};
using NoMovieCommand = MovieStateCommand<hostgame::MovieState::kNoMovie>;
using NoRootCommand = MovieStateCommand<hostgame::MovieState::kMovieWithoutRoot>;

}  // namespace hostapp
