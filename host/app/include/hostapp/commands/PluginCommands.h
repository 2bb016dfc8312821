#pragma once
// The script extender's commands: it loads the plug-ins and sends them messages. Needs no
// operating system (see hostapp/CommandKit.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "SFSE/Interfaces.h"
#include "hostapp/CommandKit.h"

namespace hostapp {

// load: the plug-ins are loaded and their SFSEPlugin_Load called, once per run.
struct LoadCommand {
    static constexpr CommandName kName{
        "load", "", "the script extender loads the plug-ins and calls their SFSEPlugin_Load (once per run)"};
    static constexpr std::string_view kDetails =
        "Every DLL of Data\\SFSE\\Plugins (or the --plugin one) is loaded and its "
        "SFSEPlugin_Load called, once per run. message 2 is post-data-load.";
    static Parsed<LoadCommand> Parse(std::string_view a_rest) { return ParseBare<LoadCommand>(a_rest); }
    template <class Stage>
    Outcome Run(Stage& a_stage) const
    {
        return a_stage.Load();
    }
};

// message N: a message of type N from "SFSE" to every listener.
struct MessageCommand {
    static constexpr CommandName kName{"message", "N",
                                       "the script extender sends a message of type N from \"SFSE\" to every listener"};
    static constexpr std::string_view kDetails =
        "N is the message type; every listener a plug-in registered for \"SFSE\" hears it.";
    std::uint32_t type = 0;
    static Parsed<MessageCommand> Parse(std::string_view a_rest)
    {
        const std::string_view word = TakeWord(a_rest);
        const auto type = ReadNumber(word);
        if (!type || !OnlyBlanks(a_rest)) {
            return Refused<MessageCommand>("message takes one unsigned 32-bit message type, not \"" +
                                           std::string(word) + "\"");
        }
        return Made(MessageCommand{*type});
    }
    template <class Stage>
    Outcome Run(Stage& a_stage) const
    {
        a_stage.Loader().SendSfseMessage(type);
        a_stage.NoteMessage(type);
        return {};
    }
};

// boot: load, then the message that the game's data is loaded.
struct BootCommand {
    static constexpr CommandName kName{"boot", "", "load, then message 2"};
    static constexpr std::string_view kDetails =
        "The same as load followed by message 2 (post-data-load), where Kestrova registers its "
        "sinks.";
    static Parsed<BootCommand> Parse(std::string_view a_rest) { return ParseBare<BootCommand>(a_rest); }
    template <class Stage>
    Outcome Run(Stage& a_stage) const
    {
        if (Outcome failure = a_stage.Load()) {
            return failure;
        }
        a_stage.Loader().SendSfseMessage(SFSE::MessagingInterface::kPostDataLoad);
        a_stage.NoteMessage(SFSE::MessagingInterface::kPostDataLoad);
        return {};
    }
};

}  // namespace hostapp
