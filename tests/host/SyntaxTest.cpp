// The system-free reading of console lines, movie variable texts, scenario lines and options.
#include <gtest/gtest.h>

#include <string>

#include "hostapp/Scenario.h"
#include "hostgame/ConsoleSyntax.h"
#include "hostgame/MovieVariable.h"

namespace {

using hostgame::ParseCommandLine;

// Rows in this test have to parse without an error, down to the empty line. A caller therefore
// learns that nothing was typed from the empty name, not from the error.
TEST(ConsoleSyntax, SplitsNameAndParameter)
{
    // hasParameter separates an empty parameter from none: cmd followed by a pair of quotes gives
    // "" with true, while "cmd   " gives "" with false.
    struct Case {
        std::string line;
        std::string name;
        std::string parameter;
        bool hasParameter;
    };
    // 255 characters still fit. The next test refuses 256, so the two together pin the limit from
    // both sides.
    const std::string longest(255, 'x');
    // Blanks before the name are skipped, a tab separates as well as a space, and words after the
    // parameter are dropped: "  cmd\tword  trailing" gives "cmd" and "word". Quotes keep the
    // blanks inside them, at both ends too.
    const Case cases[] = {
        {"KestrovaRequestCallback MaxFuelRange", "KestrovaRequestCallback", "MaxFuelRange", true},
        {"  cmd\tword  trailing", "cmd", "word", true},
        {"cmd \"two words\" rest", "cmd", "two words", true},
        {"cmd \"\"", "cmd", "", true},
        {"cmd", "cmd", "", false},
        {"cmd   ", "cmd", "", false},
        {"", "", "", false},
        {"cmd " + longest, "cmd", longest, true},
        {"cmd \" lead and trail \"", "cmd", " lead and trail ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto parsed = ParseCommandLine(c.line);
        EXPECT_EQ(parsed.name, c.name);
        EXPECT_EQ(parsed.parameter, c.parameter);
        EXPECT_EQ(parsed.hasParameter, c.hasParameter);
        EXPECT_EQ(parsed.error, "");
    }
}

TEST(ConsoleSyntax, RefusesWhatTheParameterBlockCannotHold)
{
    // One character over the longest parameter accepted above. The line is refused, not cut to
    // 255.
    EXPECT_NE(ParseCommandLine("cmd " + std::string(256, 'x')).error, "");
    // The limit counts the text between the quotes. The quotes themselves do not make room for
    // more.
    EXPECT_NE(ParseCommandLine("cmd \"" + std::string(256, 'x') + "\"").error, "");
    // An open quote is an error. The rest of the line is not taken as the parameter.
    EXPECT_NE(ParseCommandLine("cmd \"never closed").error, "");
}

TEST(ConsoleSyntax, ReadsCgfCalls)
{
    // rest is what follows the word CGF, with its leading blank. In rows where fails is true the
    // three expected texts are placeholders and are not compared.
    struct Case {
        std::string rest;
        std::string script, function, arguments;
        bool fails;
    };
    // One blank after the closing quote is a separator and further ones belong to the arguments,
    // so two blanks before "two" leave one in the result. The name must be quoted, closed, and
    // have a dot with a script name before it. Blanks inside either name are allowed.
    const Case cases[] = {
        {" \"KestrovaReceiverScript.OnCancel\" 75.000000 12.500000", "KestrovaReceiverScript", "OnCancel",
         "75.000000 12.500000", false},
        {" \"S.F\"  two  blanks ", "S", "F", " two  blanks ", false},
        {" \"S.F\"", "S", "F", "", false},
        {" \".OnRequestedCallback\" -1", "", "", "", true},
        {" \"NoDot\" 1", "", "", "", true},
        {" S.F 1", "", "", "", true},
        {" \"S.F 1", "", "", "", true},
        {" \"a b.c d\" x", "a b", "c d", "x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rest);
        const auto call = hostgame::ParseCgfArguments(c.rest);
        EXPECT_EQ(!call.error.empty(), c.fails);
        // After a failure the other fields have no promised content, so the test reads them just
        // for rows that should parse.
        if (!c.fails) {
            EXPECT_EQ(call.script, c.script);
            EXPECT_EQ(call.function, c.function);
            EXPECT_EQ(call.arguments, c.arguments);
        }
    }
}

TEST(MovieVariableText, ReadsEveryKind)
{
    using hostgame::VariableKind;
    // A failed parse is reported here and a default variable is returned, so the test goes on to
    // the next kind and does not read an empty optional.
    const auto value = [](VariableKind a_kind, std::string_view a_text) {
        auto parsed = hostgame::ParseVariableValue(a_kind, a_text);
        EXPECT_TRUE(parsed.value) << a_text << ": " << parsed.error;
        return parsed.value.value_or(hostgame::MovieVariable{});
    };
    // String text is taken as it stands, with its outer blanks. The number kinds are stricter: "
    // 1" is refused as an int in the next test.
    EXPECT_EQ(value(VariableKind::kString, "  30 ly ").text, "  30 ly ");
    EXPECT_EQ(value(VariableKind::kManaged, "").text, "");
    EXPECT_TRUE(value(VariableKind::kBoolean, "true").boolean);
    EXPECT_FALSE(value(VariableKind::kBoolean, "false").boolean);
    // The lowest int and, on the next line, the highest unsigned int. Both ends of the range must
    // be accepted, and 2147483648, one past the highest int, is refused below.
    EXPECT_EQ(value(VariableKind::kInt, "-2147483648").int32, INT32_MIN);
    EXPECT_EQ(value(VariableKind::kUInt, "4294967295").uint32, UINT32_MAX);
    EXPECT_EQ(value(VariableKind::kNumber, "-1e3").number, -1000.0);
    // An object has no text form, so the text is passed over and just the kind comes back.
    EXPECT_EQ(value(VariableKind::kObject, "ignored").kind, VariableKind::kObject);
}

TEST(MovieVariableText, RefusesMalformedValues)
{
    using hostgame::VariableKind;
    // Booleans are lower case and not empty, integers have no fraction, blank or overflow, and
    // numbers must be finite and end where the text ends. "\xC3" opens a two-byte UTF-8 sequence
    // that has no second byte, so it cannot become a wide string.
    const std::pair<VariableKind, std::string> cases[] = {
        {VariableKind::kBoolean, "True"},  {VariableKind::kBoolean, ""},
        {VariableKind::kInt, "2147483648"}, {VariableKind::kInt, "1.5"},
        {VariableKind::kInt, " 1"},         {VariableKind::kUInt, "-1"},
        {VariableKind::kNumber, "inf"},     {VariableKind::kNumber, "nan"},
        {VariableKind::kNumber, "1x"},      {VariableKind::kWideString, "\xC3"},
    };
    for (const auto& [kind, text] : cases) {
        const auto parsed = hostgame::ParseVariableValue(kind, text);
        // A refusal needs both an empty value and a message, since the message is what a user gets
        // to see.
        EXPECT_FALSE(parsed.value) << hostgame::VariableKindName(kind) << " " << text;
        EXPECT_NE(parsed.error, "");
    }
}

TEST(MovieVariableText, ConvertsUtf8ToUtf16)
{
    // The characters take one, two, three and four UTF-8 bytes. The last lies above U+FFFF and
    // becomes a surrogate pair, so four characters give five UTF-16 units.
    EXPECT_EQ(hostgame::Utf8ToUtf16("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"),
              std::u16string(u"a\u00E9\u20AC\U0001F600"));
    // In order: an overlong zero, an encoded surrogate (U+D800), a value past U+10FFFF (U+110000),
    // a continuation byte without a lead, and a three-byte sequence cut after two.
    for (const std::string& bad : std::initializer_list<std::string>{"\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xE2\x82"}) {
        EXPECT_FALSE(hostgame::Utf8ToUtf16(bad)) << bad;
    }
}

// The command a line reads as, of the kind expected; a default one (and a failure) otherwise.
template <class Kind>
Kind Read(std::string_view a_line)
{
    // The checks here are EXPECT, not ASSERT, because a fatal gtest assertion can be used just in
    // functions returning void.
    auto parsed = hostapp::ParseScenarioLine(a_line);
    EXPECT_TRUE(parsed.command) << a_line << ": " << parsed.error;
    // get_if gives null for another alternative, so a wrong kind becomes a test failure with the
    // line in its message, where std::get would throw.
    const Kind* command = parsed.command ? std::get_if<Kind>(&*parsed.command) : nullptr;
    // Passes when there is no command at all, because the check above has already reported that.
    EXPECT_TRUE(!parsed.command || command) << a_line << ": another kind of command";
    return command ? *command : Kind{};
}

TEST(ScenarioLine, ReadsCommands)
{
    using namespace hostapp;
    // A carriage return at the end is ignored, so a scenario saved with Windows line ends reads
    // the same.
    Read<BootCommand>("boot\r");
    Read<MemoryCommand>("memory");
    Read<SinksCommand>("sinks");
    Read<SinksCommand>("sinks \r");
    // The highest 32-bit type. 4294967296 is among the malformed lines below.
    EXPECT_EQ(Read<MessageCommand>("message 4294967295").type, 4294967295u);
    EXPECT_EQ(Read<ShowCommand>("show GalaxyStarMapMenu").menu, "GalaxyStarMapMenu");
    // The rest of the line is kept with its quotes, since it is itself a console line to be split
    // later.
    EXPECT_EQ(Read<ConsoleCommand>("console KestrovaRequestCallback \"a b\"").line, "KestrovaRequestCallback \"a b\"");
    EXPECT_EQ(Read<EventCommand>("event StarMapMenu_OnCancel").name, "StarMapMenu_OnCancel");

    const auto var = Read<VarCommand>("var M root1.a.text string   75 %");
    EXPECT_EQ(var.menu, "M");
    EXPECT_EQ(var.path, "root1.a.text");
    EXPECT_EQ(var.value.text, "  75 %");  // only the one blank after the kind is a separator
    // An empty text is a valid string, so leaving it out is accepted here, while "var M p int" is
    // refused below.
    EXPECT_EQ(Read<VarCommand>("var M p string").value.text, "");

    // fuel sets the fuel meter's two text fields as var does: the amount one word, the data text
    // the rest of the line after the single blank that follows it.
    struct Set {
        // What differs between the two fields. The menu and the string kind are the same for both
        // and are checked in the loop.
        const char* path;
        const char* text;
    };
    struct FuelCase {
        const char* line;
        Set amount, data;
    };
    constexpr const char* kAmount = "root1.Menu_mc.JumpData_mc.FuelMeter_mc.MeterAmount_mc.amount_tf.text";
    constexpr const char* kData = "root1.Menu_mc.JumpData_mc.FuelMeter_mc.Data_mc.text_tf.text";
    // In the second row the blanks before n/a are skipped, one of the three after it is the
    // separator, and "  30 " remains with its last blank. The amount need not be a number.
    for (const FuelCase& c : {FuelCase{"fuel 75 12.5 LY", {kAmount, "75"}, {kData, "12.5 LY"}},
                              FuelCase{"fuel  n/a   30 ", {kAmount, "n/a"}, {kData, "  30 "}},
                              FuelCase{"fuel -1 x\r", {kAmount, "-1"}, {kData, "x"}}}) {
        SCOPED_TRACE(c.line);
        const auto fuel = Read<FuelCommand>(c.line);
        // Fatal, because the loop below indexes both entries.
        ASSERT_EQ(fuel.sets.size(), 2u);
        for (const auto& [set, expected] : {std::pair{&fuel.sets[0], c.amount}, std::pair{&fuel.sets[1], c.data}}) {
            EXPECT_EQ(set->menu, "GalaxyStarMapMenu");
            EXPECT_EQ(set->path, expected.path);
            EXPECT_EQ(set->value.kind, hostgame::VariableKind::kString);
            EXPECT_EQ(set->value.text, expected.text);
        }
    }

    // The thread a command runs on, and the command it runs there.
    const auto on = [](std::string_view a_line) { return Read<OnCommand>(a_line); };
    // The reference points into the OnCommand given, so it is good for as long as that object
    // lives. Temporaries last to the end of the expression; where more is read, the command is
    // first kept in a variable.
    const auto inner = [](const OnCommand& a_on) -> const Command& { return *a_on.command; };
    EXPECT_EQ(on("on interface event StarMapMenu_OnCancel").thread, "interface");
    EXPECT_TRUE(std::holds_alternative<EventCommand>(inner(on("on interface event StarMapMenu_OnCancel"))));
    // A bare "script" means script1. Numbered ones run from 1 to 16, as script0, script17 and
    // script01 are refused in the next test.
    EXPECT_EQ(on("on script console x").thread, "script1");
    EXPECT_EQ(on("on script16 console x").thread, "script16");
    EXPECT_TRUE(std::holds_alternative<LeaksCommand>(inner(on("on main leaks"))));
    Read<LeaksCommand>("leaks");  // no thread of its own: the one that reads the scenario
    // The nesting follows the order of the words: here the repeat is outside and holds the thread
    // choice, while in onRepeat below the thread choice holds the repeat.
    const auto repeatOn = Read<RepeatCommand>("repeat 2 on script2 console x");
    ASSERT_TRUE(std::holds_alternative<OnCommand>(*repeatOn.repeated));
    EXPECT_EQ(std::get<OnCommand>(*repeatOn.repeated).thread, "script2");
    const auto onRepeat = on("on script2 repeat 2 console x");
    EXPECT_EQ(onRepeat.thread, "script2");
    ASSERT_TRUE(std::holds_alternative<RepeatCommand>(inner(onRepeat)));
    // repeats where the repeat runs
    EXPECT_TRUE(std::holds_alternative<ConsoleCommand>(*std::get<RepeatCommand>(inner(onRepeat)).repeated));
    // Gives the thread named inside the repeat, or an empty string when the repeated command has
    // none of its own. outer keeps the parsed command alive while the reference into it is read.
    const auto repeatedThread = [&](std::string_view a_line) {
        const OnCommand outer = on(a_line);
        const auto& repeated = *std::get<RepeatCommand>(inner(outer)).repeated;
        return std::holds_alternative<OnCommand>(repeated) ? std::get<OnCommand>(repeated).thread : std::string();
    };
    // Inside a repeat the inner thread is kept, even if it equals the outer one. Directly nested
    // ones, tested next, collapse into one.
    EXPECT_EQ(repeatedThread("on main repeat 2 on main console x"), "main");
    EXPECT_EQ(repeatedThread("on script1 repeat 2 on interface console x"), "interface");
    // the outer thread is the one
    EXPECT_EQ(on("on script1 on script2 leaks").thread, "script1");
    EXPECT_TRUE(std::holds_alternative<LeaksCommand>(inner(on("on script1 on script2 leaks"))));
    EXPECT_EQ(Read<TogetherCommand>("together 1000").rounds, 1000u);

    // The site and the kind of a fault: each pair reads as itself.
    struct FaultCase {
        const char* line;
        hostgame::FaultSite site;
        hostgame::FaultKind kind;
    };
    // "off" reads as kNone, which is how a scenario takes back a fault it set earlier.
    for (const FaultCase& c : {FaultCase{"fault getvariable av", hostgame::FaultSite::kGetVariable,
                                         hostgame::FaultKind::kAccessViolation},
                               FaultCase{"fault getvariable cxx", hostgame::FaultSite::kGetVariable,
                                         hostgame::FaultKind::kMicrosoftCxxThrow},
                               FaultCase{"fault release av \r", hostgame::FaultSite::kReleaseValue,
                                         hostgame::FaultKind::kAccessViolation},
                               FaultCase{"fault release off", hostgame::FaultSite::kReleaseValue,
                                         hostgame::FaultKind::kNone}}) {
        const auto fault = Read<FaultCommand>(c.line);
        EXPECT_EQ(fault.site, c.site) << c.line;
        EXPECT_EQ(fault.kind, c.kind) << c.line;
    }

    const auto repeat = Read<RepeatCommand>("repeat 3 console x");
    ASSERT_TRUE(repeat.repeated);
    EXPECT_EQ(repeat.count, 3u);
    ASSERT_TRUE(std::holds_alternative<ConsoleCommand>(*repeat.repeated));
    EXPECT_EQ(std::get<ConsoleCommand>(*repeat.repeated).line, "x");

    // A skipped line gives neither a command nor an error, so a reader must look at the error
    // before calling a line without a command malformed.
    for (const char* skipped : {"", "   ", "# comment", "#"}) {
        const auto parsed = hostapp::ParseScenarioLine(skipped);
        EXPECT_FALSE(parsed.command);
        EXPECT_EQ(parsed.error, "");
    }
}

TEST(ScenarioLine, ReportsUnknownAndMalformed)
{
    // Names are matched whole and by case, and extra words are refused. Counts start at 1, and
    // "fuel 75 " fails because nothing follows its separator. Nesting has limits too: together may
    // not stand inside repeat or on, and leaks is refused when an on main sits inside a repeat on
    // another thread.
    for (const char* bad : {"bogus", "Boot", "load now", "memory now", "sinks now", "Sinks", "sink", "message", "message -1", "message 4294967296",
                            "show", "show A B", "unset M", "var M p", "var M p text x",
                            "fuel", "fuel 75", "fuel 75 ", "fuel   ",
                            "var M p bool yes", "var M p int", "console", "repeat 0 leaks", "repeat x leaks",
                            "repeat 2", "repeat 2 bogus", "event", "repeat 2 together 3", "together", "together 0",
                            "end now", "on", "on script0 leaks", "on script17 leaks", "on main", "on main together 2",
                            "on script01 leaks", "on Main leaks", "on script1 repeat 2 on main leaks", "fault", "fault getvariable", "fault GetVariable av",
                            "fault getvariable AV", "fault root av", "fault release segv", "fault release av now"}) {
        const auto parsed = hostapp::ParseScenarioLine(bad);
        EXPECT_FALSE(parsed.command) << bad;
        EXPECT_NE(parsed.error, "") << bad;
    }
}

TEST(HostOptions, ReadsSwitchesAndRefusesUnknownOnes)
{
    // A word without dashes is the scenario, and a value is the word after its option. The order
    // of the options does not matter to the fields read below.
    const auto parsed = hostapp::ParseHostOptions(
        {"--plugin", "a.dll", "--store", "--interface-version", "9", "--no-SetSubgraphToDebug", "s.txt"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->plugin->string(), "a.dll");
    EXPECT_TRUE(parsed.options->store);
    EXPECT_EQ(parsed.options->interfaceVersion, 9u);
    EXPECT_TRUE(parsed.options->noSetSubgraphToDebug);
    EXPECT_EQ(parsed.options->scenario, "s.txt");

    // The refusals are an unknown option, a missing value, a value that is no number, one past 32
    // bits, and a second scenario name.
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"--bogus"}, {"--plugin"}, {"--interface-version", "x"},
                                              {"--interface-version", "4294967296"}, {"a", "b"}}) {
        EXPECT_FALSE(hostapp::ParseHostOptions(bad).options) << bad.front() << " " << bad.back();
    }
}

}  // namespace

namespace {

// The tables are the one home of each command and option: the parser finds each by its own
// name, and an option that takes a value refuses to go without it.
TEST(HostTables, EveryCommandAndOptionIsReadByItsOwnRow)
{
    for (const hostapp::CommandSpec& spec : hostapp::CommandTable()) {
        SCOPED_TRACE(std::string(spec.name));
        // Comparing addresses shows that the lookup gives this very row. A second row with the
        // same name would fail here, as one name leads to one row.
        EXPECT_EQ(hostapp::FindCommand(spec.name), &spec);
        // The odd argument may well be refused by the command's own reader. The check is just that
        // the name was recognised.
        const auto parsed = hostapp::ParseScenarioLine(std::string(spec.name) + " \x01");
        EXPECT_EQ(parsed.error.find("unknown command"), std::string::npos) << parsed.error;
        // The usage must hold the row at the start of a line, after two blanks. The closing blank
        // keeps a name without arguments from matching the start of a longer word.
        EXPECT_NE(hostapp::UsageText().find("\n  " + std::string(spec.name) +
                                            (spec.arguments.empty() ? "" : " " + std::string(spec.arguments)) + " "),
                  std::string_view::npos);
    }
    for (const hostapp::OptionSpec& spec : hostapp::OptionTable()) {
        SCOPED_TRACE(std::string(spec.name));
        EXPECT_EQ(hostapp::FindOption(spec.name), &spec);
        const auto alone = hostapp::ParseHostOptions({std::string(spec.name)});
        if (spec.argument.empty()) {
            EXPECT_TRUE(alone.options) << alone.error;
        } else {
            EXPECT_FALSE(alone.options);
            // rfind from position 0 finds a match there or nowhere, so this asks whether the error
            // begins with the option's name and a blank.
            EXPECT_EQ(alone.error.rfind(std::string(spec.name) + " ", 0), 0u) << alone.error;
        }
    }
    // The short form leads to the same row, not to a copy of it.
    EXPECT_EQ(hostapp::FindOption("-h"), hostapp::FindOption("--help"));
    EXPECT_EQ(hostapp::FindCommand("Load"), nullptr);
}

}  // namespace

namespace {

// A misspelt command or option is answered with the nearest one; a word near none gets no guess.
TEST(HostTables, UnknownNamesGetTheNearestKnownOne)
{
    struct Case {
        std::string_view line;
        std::string_view error;
    };
    // The rows lose a letter, change case, and swap two letters. In the fourth the misspelt word
    // is the repeated command, so the answer starts with "repeat: ". "bogus" is near no name and
    // gets no guess. Just the first word is quoted, not its arguments.
    for (const Case& c : {Case{"lod", "unknown command \"lod\"; did you mean load?"},
                          Case{"Boot", "unknown command \"Boot\"; did you mean boot?"},
                          Case{"evnet StarMapMenu_OnCancel", "unknown command \"evnet\"; did you mean event?"},
                          Case{"repeat 2 laeks", "repeat: unknown command \"laeks\"; did you mean leaks?"},
                          Case{"bogus here", "unknown command \"bogus\""}}) {
        EXPECT_EQ(hostapp::ParseScenarioLine(c.line).error, c.error);
    }
    EXPECT_EQ(hostapp::ParseHostOptions({"--recevier", "x.psc"}).error,
              "unknown option --recevier; did you mean --receiver?");
    EXPECT_EQ(hostapp::ParseHostOptions({"--bogus"}).error, "unknown option --bogus");
}

TEST(HostTables, HelpAddsTheEventNamesToTheUsage)
{
    constexpr std::string_view kEvents[] = {"StarMapMenu_OnCancel", "SaveLoadEvent"};
    const std::string help = hostapp::HelpText(kEvents);
    EXPECT_EQ(help.rfind(hostapp::UsageText(), 0), 0u);
    // The usage was found to be the start of the help, so cutting it off by length leaves exactly
    // the added event part to compare.
    EXPECT_EQ(help.substr(hostapp::UsageText().size()),
              "events (for event NAME; --list-events: what Kestrova calls for each):\n"
              "  StarMapMenu_OnCancel SaveLoadEvent\n");
    // Both words are commands without arguments, so a further word makes them malformed.
    for (const std::string_view command : {"help", "quit"}) {
        const auto parsed = hostapp::ParseScenarioLine(command);
        ASSERT_TRUE(parsed.command) << parsed.error;
        EXPECT_FALSE(hostapp::ParseScenarioLine(std::string(command) + " now").command);
    }
}

}  // namespace
