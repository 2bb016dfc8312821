// Reading a receiver script's declarations and checking CGF calls against them.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "hostreceiver/NearestName.h"
#include "hostreceiver/ReceiverCheck.h"
#include "hostreceiver/ReceiverReference.h"
#include "hostreceiver/ReceiverScript.h"
#include "hostreceiver/SettingsCheck.h"

namespace {

// The script most tests below parse. It puts declarations inside all three kinds of comment, a
// semicolon and an open parenthesis inside a string, keywords in mixed case, a comma inside a
// default value and a declaration continued over two lines. In the raw literal the backslash
// before the line end reaches the parser as written. Changing a name or a parameter here changes
// what the call checks further down expect.
constexpr const char* kReceiver = R"(ScriptName KestrovaReceiverScript extends ScriptObject
{ A documentation comment
  Function NotReal(Int a) Global }
;/ a block comment
Function AlsoNotReal() Global
/;
Function OnCancel(Float fuel, Float range) Global ; a trailing comment, Function X() Global
    Debug.Trace("OnCancel ; not a comment (")
EndFunction
function onrequestedcallback(String value) global native
Float FUNCTION Scaled(Float a, Float b = 1.0, String c = "x, y") Global
EndFunction
Function NotGlobal(Int a)
EndFunction
Function Continued(Int a, \
                   Int b) Global
EndFunction
)";

// Parses a source that the caller expects to be valid. A failure is reported with its line and
// error, and an empty script is returned, so the caller's own checks go on without reading an
// empty optional. ASSERT cannot be used here, as it needs a function that returns void.
hostreceiver::ReceiverScript Parse(const char* a_source)
{
    auto parsed = hostreceiver::ParseReceiverScript(a_source);
    EXPECT_TRUE(parsed.script) << parsed.line << ": " << parsed.error;
    return parsed.script.value_or(hostreceiver::ReceiverScript{});
}

TEST(ReceiverScript, ReadsDeclarationsAndSkipsComments)
{
    const auto script = Parse(kReceiver);
    EXPECT_EQ(script.scriptName, "KestrovaReceiverScript");
    // The three names stand in a documentation comment, a block comment and a trailing comment, in
    // that order.
    EXPECT_EQ(script.Find("NotReal"), nullptr);
    EXPECT_EQ(script.Find("AlsoNotReal"), nullptr);
    EXPECT_EQ(script.Find("X"), nullptr);

    struct Expected {
        const char* name;
        // required counts the parameters without a default: Scaled has three parameters, but b and
        // c have one, so 1 is left.
        std::size_t parameters, required;
        bool global, native;
    };
    // OnRequestedCallback is declared in lower case and Scaled with FUNCTION in capitals, so
    // finding them shows that case is ignored for names and keywords. NotGlobal is recorded
    // although it cannot be called; the call check needs it to say why.
    for (const Expected& e : {Expected{"OnCancel", 2, 2, true, false}, Expected{"OnRequestedCallback", 1, 1, true, true},
                              Expected{"Scaled", 3, 1, true, false}, Expected{"NotGlobal", 1, 1, false, false},
                              Expected{"Continued", 2, 2, true, false}}) {
        SCOPED_TRACE(e.name);
        const auto* function = script.Find(e.name);
        // Stops the test before the pointer is read.
        ASSERT_NE(function, nullptr);
        EXPECT_EQ(function->parameters.size(), e.parameters);
        EXPECT_EQ(function->requiredCount, e.required);
        EXPECT_EQ(function->global, e.global);
        EXPECT_EQ(function->native, e.native);
    }
}

TEST(ReceiverScript, RecordsEachParameterWithItsTypeNameAndDefault)
{
    // The types include an array and a name with a colon, and the last parameter has a type but no
    // name. The comma inside the default of c must not split the list.
    const auto script = Parse("ScriptName S\n"
                              "Function F(Float a, float[] b = None, String c = \"x, y\", MyScript:Thing d, Int) "
                              "Global\n"
                              "EndFunction\n");
    ASSERT_EQ(script.scriptNameLine, 1u);
    const auto* function = script.Find("F");
    ASSERT_NE(function, nullptr);
    struct Expected {
        const char* type;
        const char* name;
        bool hasDefault;
    };
    // A parameter without a name is kept with an empty one, so the positions of the others still
    // hold.
    const Expected expected[] = {
        {"Float", "a", false},           {"float[]", "b", true}, {"String", "c", true},
        {"MyScript:Thing", "d", false}, {"Int", "", false}};
    // The sizes must agree before the loop, which indexes both lists with one counter.
    ASSERT_EQ(function->parameters.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(function->parameters[i].type, expected[i].type);
        EXPECT_EQ(function->parameters[i].name, expected[i].name);
        EXPECT_EQ(function->parameters[i].hasDefault, expected[i].hasDefault);
    }
    // a, d and the nameless Int have no default. They count wherever they stand: d and the Int
    // come after b and c, which have one.
    EXPECT_EQ(function->requiredCount, 3u);
}

TEST(ReceiverScript, ChecksCallsByNameGlobalAndArgumentCount)
{
    const auto script = Parse(kReceiver);
    struct Case {
        const char* script;
        const char* function;
        const char* arguments;
        // Only a part of the message, so the wording around it may change without touching the
        // table.
        const char* errorPart;  // null: the call fits
    };
    // The script's and the function's name match in any case. Scaled takes 1 to 3 arguments, so
    // one fits and four do not. A suggestion uses the spelling of the declaration, which is why
    // onrequestedcallback appears in lower case. A quoted argument with a blank inside counts as
    // one.
    const Case cases[] = {
        {"KestrovaReceiverScript", "OnCancel", "75.000000 12.500000", nullptr},
        {"kestrovareceiverscript", "oncancel", "1 2", nullptr},
        {"KestrovaReceiverScript", "OnCancel", "75.000000", "takes 2 arguments, the call passes 1"},
        {"KestrovaReceiverScript", "OnRequestedCallback", "\"a b\"", nullptr},
        {"KestrovaReceiverScript", "OnRequestedCallback", "", "the call passes 0"},
        {"KestrovaReceiverScript", "Scaled", "1", nullptr},
        {"KestrovaReceiverScript", "Scaled", "1 2 3 4", "takes 1 to 3 arguments"},
        {"KestrovaReceiverScript", "NotGlobal", "1", "NotGlobal is not declared Global"},
        {"KestrovaReceiverScript", "OnMissing", "1", "OnMissing is not declared in the receiver script"},
        {"KestrovaReceiverScript", "OnCancle", "1 2", "OnCancle is not declared in the receiver script; did you mean OnCancel?"},
        {"KestrovaReceiverScript", "OnRequestCallback", "1", "; did you mean onrequestedcallback?"},
        {"OtherScript", "OnCancel", "1 2", "not a function of the receiver script"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + c.arguments);
        const auto error = hostreceiver::CheckCall(script, c.script, c.function, c.arguments);
        if (!c.errorPart) {
            // GoogleTest evaluates what is streamed only when the check fails, so *error is not
            // read from an empty optional.
            EXPECT_FALSE(error) << *error;
        } else {
            ASSERT_TRUE(error);
            EXPECT_NE(error->find(c.errorPart), std::string::npos) << *error;
        }
    }
}

// The line to fix for a call that does not fit: the declaration when there is one, else the
// ScriptName line (also for a call to another script that shares a function's name).
TEST(ReceiverScript, NamesTheLineToFixForACall)
{
    const auto parsed = hostreceiver::ParseReceiverScript(
        "; a receiver\nScriptName R\nFunction OnCancel(Float a, Float b) Global\nEndFunction\n"
        "Function OnLocal(Float a)\nEndFunction\n");
    ASSERT_TRUE(parsed.script) << parsed.error;
    struct Case {
        const char* script;
        const char* function;
        std::size_t line;
    };
    for (const Case& c : {Case{"R", "OnCancel", 3}, Case{"r", "onlocal", 5}, Case{"R", "OnMissing", 2},
                          Case{"Other", "OnCancel", 2}}) {
        EXPECT_EQ(hostreceiver::CallLine(*parsed.script, c.script, c.function), c.line) << c.script << "." << c.function;
    }
}

TEST(ReceiverScript, ReportsMalformedSourcesWithTheirLine)
{
    struct Case {
        const char* source;
        std::size_t line;
    };
    // A comment or string that is never closed is reported where it opens, not at the end of the
    // source where the parser runs out of text. In the last case two empty lines come first, so
    // the line is 3.
    for (const Case& c : {Case{"ScriptName S\nFunction F Global\n", 2}, Case{"ScriptName S\nFunction F(Int a\n", 2},
                          Case{"ScriptName S\n{ never closed\n", 2}, Case{";/ never closed\n", 1},
                          Case{"\n\nFunction F(String s = \"open) Global\n", 3}}) {
        const auto parsed = hostreceiver::ParseReceiverScript(c.source);
        EXPECT_FALSE(parsed.script) << c.source;
        EXPECT_EQ(parsed.line, c.line) << c.source;
        // A failed parse must come with a message as well as a line.
        EXPECT_NE(parsed.error, "");
    }
}

TEST(ReceiverScript, SuggestsOnlyANearGlobalFunction)
{
    const auto script = Parse(kReceiver);
    // NotGlobal is one edit from NotGlobel but cannot be called, so it is no suggestion; OnMissing
    // is near no name at all.
    for (const char* function : {"NotGlobel", "OnMissing"}) {
        const auto error = hostreceiver::CheckCall(script, "KestrovaReceiverScript", function, "1");
        // The call is still refused; only the suggestion is left out.
        ASSERT_TRUE(error);
        EXPECT_EQ(error->find("did you mean"), std::string::npos) << *error;
    }
}

TEST(ReceiverScript, RefusesWhatIsNotAPapyrusScriptWithTheLineAndWhatWasExpected)
{
    struct Case {
        const char* name;
        const char* source;
        std::size_t line;
        const char* errorPart;
    };
    const Case cases[] = {
        {"empty", "", 1, "the script is empty: expected the ScriptName line"},
        {"only comments and blanks", "; nothing here\n\n{ nor here }\n", 1, "the script is empty"},
        {"a byte-order mark alone", "\xEF\xBB\xBF", 1, "the script is empty"},
        {"no ScriptName", "\nFunction OnCancel() Global\nEndFunction\n", 2,
         "expected the ScriptName line first (\"ScriptName NAME\"), found \"Function\""},
        {"ScriptName after a declaration", "Function F() Global\nEndFunction\nScriptName S\n", 1,
         "expected the ScriptName line first"},
        {"two ScriptName lines", "ScriptName S\nScriptName T\n", 2, "a second ScriptName line (the first is line 1)"},
        {"a Function running into the next", "ScriptName S\nFunction A() Global\n  x = 1\nFunction B() Global\nEndFunction\n",
         2, "Function A has no EndFunction: expected EndFunction before line 4"},
        {"a Function running to the end", "ScriptName S\nFunction B() Global\nEndFunction\nFunction A() Global\n  x = 1\n",
         4, "Function A has no EndFunction: expected EndFunction before the end of the script"},
        {"a Function closed by EndEvent", "ScriptName S\nFunction A() Global\nEndEvent\n", 2,
         "Function A has no EndFunction: expected EndFunction before line 3"},
        {"an Event running into a State", "ScriptName S\nEvent OnInit()\nAuto State Busy\nEndState\n", 2,
         "Event OnInit has no EndEvent: expected EndEvent before line 3"},
        {"an EndFunction alone", "ScriptName S\nFunction A() Global native\nEndFunction\n", 3,
         "EndFunction without a Function before it"},
        {"no Global function", "ScriptName S\nFunction A()\nEndFunction\nEvent OnInit()\nEndEvent\n", 1,
         "no Global function: expected at least one \"Function NAME(...) Global\""},
        {"no function at all", "\xEF\xBB\xBF; a receiver\nScriptName S extends ScriptObject\n", 2, "no Global function"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = hostreceiver::ParseReceiverScript(c.source);
        EXPECT_FALSE(parsed.script);
        EXPECT_EQ(parsed.line, c.line);
        // The parser's own text is shown on failure, since only a part of it is compared.
        EXPECT_NE(parsed.error.find(c.errorPart), std::string::npos) << parsed.error;
    }
}

TEST(ReceiverScript, SkipsAByteOrderMarkAndEventBodies)
{
    // With CR LF line ends, as Windows editors write them.
    const auto script = Parse("\xEF\xBB\xBFScriptName Receiver\r\n"
                              "Event OnInit()\r\n  Debug.Trace(\"Function NotAFunction() Global\")\r\nEndEvent\r\n"
                              "Event OnNative() Native\r\n"
                              "Function OnCancel(Float a, Float b) Global\r\nEndFunction\r\n");
    // The name comes out exact: neither the byte-order mark before ScriptName nor the CR at the
    // line's end is taken into a word.
    EXPECT_EQ(script.scriptName, "Receiver");
    // Events are not listed as functions, and the declaration inside the string of the event's
    // body is not read. OnNative has no body, so the Function line after it must not be swallowed
    // in search of an EndEvent.
    ASSERT_EQ(script.functions.size(), 1u);
    EXPECT_EQ(script.functions[0].name, "OnCancel");
    EXPECT_EQ(script.functions[0].line, 6u);
}

TEST(NearestName, FindsTheNameATypoWasMeantToBe)
{
    // Short command words and long event names together, as the distance that still counts as near
    // has to work for both.
    constexpr std::array<std::string_view, 6> kKnown{"load", "boot", "leaks", "StarMapMenu_OnCancel",
                                                    "StarMapMenu_OnClearRoute", "SaveLoadEvent"};
    struct Case {
        std::string_view word;
        std::string_view nearest;  // empty: none
    };
    // "OnCancel" finds StarMapMenu_OnCancel because it is the whole part after the underscore, in
    // any case. "SaveLoad" is only the beginning of SaveLoadEvent, five letters short of it, and
    // finds nothing. An empty or one-letter word finds nothing either.
    for (const Case& c : {Case{"lod", "load"}, Case{"Boot", "boot"}, Case{"bot", "boot"}, Case{"laeks", "leaks"},
                          Case{"StarMapMenu_OnCancle", "StarMapMenu_OnCancel"},
                          Case{"OnCancel", "StarMapMenu_OnCancel"}, Case{"onclearroute", "StarMapMenu_OnClearRoute"},
                          Case{"SaveLoad", ""}, Case{"quit", ""}, Case{"", ""}, Case{"x", ""}}) {
        SCOPED_TRACE(c.word);
        const auto nearest = hostreceiver::NearestName(c.word, kKnown);
        // No name found becomes an empty string, so one comparison serves both kinds of case.
        EXPECT_EQ(nearest.value_or(""), c.nearest);
        // DidYouMean must agree with NearestName: the full question when there is a name, an empty
        // string when there is none.
        EXPECT_EQ(hostreceiver::DidYouMean(c.word, kKnown),
                  c.nearest.empty() ? std::string() : "did you mean " + std::string(c.nearest) + "?");
    }
}

TEST(NearestName, CountsEditsIgnoringCase)
{
    struct Case {
        std::string_view from, to;
        std::size_t edits;
    };
    // Two neighbouring letters swapped are one edit: abcd to acbd is 1. A swapped pair is not
    // edited again, so ca to abc costs 3, where swapping first and then putting b in between would
    // cost 2. kitten to sitting takes two replacements and one insertion.
    for (const Case& c : {Case{"", "", 0}, Case{"", "abc", 3}, Case{"abc", "", 3}, Case{"ABC", "abc", 0},
                          Case{"abcd", "acbd", 1}, Case{"kitten", "sitting", 3}, Case{"ca", "abc", 3},
                          Case{"OnCancel", "OnCancle", 1}}) {
        EXPECT_EQ(hostreceiver::EditDistance(c.from, c.to), c.edits) << c.from << " / " << c.to;
        // The distance must be the same from either side.
        EXPECT_EQ(hostreceiver::EditDistance(c.to, c.from), c.edits) << c.to << " / " << c.from;
    }
    // Of two names as near, the first.
    constexpr std::array<std::string_view, 2> kTwins{"bat", "cat"};
    // bat and cat are both one edit from hat, so the order of the list decides.
    EXPECT_EQ(hostreceiver::NearestName("hat", kTwins).value_or(""), "bat");
}

// The word written is never offered back: a path set with a typo and read as written would
// otherwise suggest itself. One that differs only in case still helps.
TEST(NearestName, NeverOffersTheNameWritten)
{
    struct Case {
        // Each case has its own list, because the result depends on what it holds and in which
        // order.
        std::vector<std::string_view> known;
        std::string_view word;
        std::string_view nearest;  // empty: none
    };
    // The first two cases hold the same names in both orders: the word itself is passed over
    // wherever it stands, and the search goes on to the next one. For script17 both known names
    // are one edit away but have other digits, so none is offered; scirpt2 has the digits of
    // script2, so it is taken for a typo.
    for (const Case& c : {Case{{"root1.fuel.txt", "root1.fuel.text"}, "root1.fuel.txt", "root1.fuel.text"},
                          Case{{"root1.fuel.text", "root1.fuel.txt"}, "root1.fuel.txt", "root1.fuel.text"},
                          Case{{"script1"}, "script1", ""}, Case{{"Script1", "script1"}, "script1", "Script1"},
                          // A number is written as meant: only a name of the same digits is a slip.
                          Case{{"script1", "script16"}, "script17", ""}, Case{{"script1", "script2"}, "scirpt2", "script2"},
                          Case{{"root1.fuel.text"}, "root2.fuel.text", ""}}) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(hostreceiver::NearestName(c.word, c.known).value_or(""), c.nearest);
    }
}

// Kestrova.ini read as the profile functions read it, with a note for each key Kestrova will not read.
TEST(SettingsCheck, NotesWhatKestrovaWillNotRead)
{
    struct Case {
        std::string_view text;
        // Line and text of every note expected, in order; an empty list means that the file is
        // read in full.
        std::vector<std::pair<std::size_t, std::string>> notes;
    };
    const Case cases[] = {
        {"[Papyrus]\r\nsScriptName=A\r\n[Events]\r\nbOnCancel=0\r\nbSaveLoadEvent=1\r\n", {}},
        // Names match ignoring case and the blanks around them; comments and lines without = are skipped.
        {"\xEF\xBB\xBF[ events ]\n  BONCANCEL = 0\n; bOnCancle=0\njunk\n", {}},
        {"[Events]\nbOnCancle=0\n", {{2, "unknown key bOnCancle; did you mean bOnCancel?"}}},
        {"[Events]\nbGalaxy_FocusSystem=0\n",
         {{2, "unknown key bGalaxy_FocusSystem; did you mean bGalaxyFocusSystem?"}}},
        {"[Papyrus]\nsScriptNam=A\nbOnCancel=0\n",
         {{2, "unknown key sScriptNam; did you mean sScriptName?"}, {3, "bOnCancel is read under [Events], not [Papyrus]"}}},
        {"[Events]\nbNothingLikeIt=1\n", {{2, "unknown key bNothingLikeIt: Kestrova reads no such key under [Events]"}}},
        {"[Event]\nbOnCancle=0\n[Other]\nx=1\n",
         {{1, "unknown section [Event]; did you mean [Events]?"},
          {3, "unknown section [Other]: Kestrova reads only [Papyrus] and [Events]"}}},
        {"bOnCancel=0\nbExecuteRoute=0\n[Events]\n",
         {{1, "bOnCancel comes before any section: Kestrova reads keys only under [Papyrus] and [Events]"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::pair<std::size_t, std::string>> notes;
        // The notes are turned into pairs, which can be compared and printed as a whole list.
        for (const hostreceiver::SettingsNote& note : hostreceiver::CheckSettingsFile(c.text)) {
            notes.emplace_back(note.line, note.text);
        }
        // Comparing the whole list also catches a note too many and a wrong order.
        EXPECT_EQ(notes, c.notes);
    }
}

// The host's list of keys: the script name, then every [Events] key the reference names, and the
// save/load switch, each once.
TEST(SettingsCheck, KnowsEveryKeyOfTheReference)
{
    std::vector<std::string_view> events;
    for (const hostreceiver::SettingsKey& key : hostreceiver::KnownSettingsKeys()) {
        // Keys outside [Events] may only be the script name under [Papyrus].
        if (key.section == "Events") {
            events.push_back(key.key);
        } else {
            EXPECT_EQ(key.section, "Papyrus");
            EXPECT_EQ(key.key, "sScriptName");
        }
    }
    std::vector<std::string_view> expected;
    for (const hostreceiver::ReferenceCall& call : hostreceiver::ReceiverReference()) {
        // A call without an iniKey has no switch in the settings, so it adds nothing to the list.
        if (!call.iniKey.empty()) {
            expected.push_back(call.iniKey);
        }
    }
    // No call of the reference brings this key, so it is added by hand. It comes last because the
    // comparison below minds the order.
    expected.push_back("bSaveLoadEvent");
    EXPECT_EQ(events, expected);
}

// A Float takes the decimal numbers Kestrova writes, and no other word.
TEST(ReceiverScript, FloatParametersTakeDecimalNumbersOnly)
{
    // Digits may be missing on one side of the point but not on both, and a sign and a complete
    // exponent are allowed.
    for (const char* word : {"75.000000", "-1", "0", "+2.5", ".5", "5.", "1e3", "-1.5E-3", "16777216.000000"}) {
        EXPECT_TRUE(hostreceiver::IsFloatWord(word)) << word;
    }
    // Several of these would pass a check built on strtof, which takes inf, nan, hexadecimal
    // numbers and leading blanks. Blanks around the number, a unit behind it, quotes and a decimal
    // comma are refused too.
    for (const char* word : {"", "stof_exception", "inf", "-inf", "nan", "-", ".", "+", " 1", "1 ", "12.5LY",
                             "0x1A", "\"1\"", "1e", "1e+", "--1", "1.2.3", "e3", "1,5"}) {
        EXPECT_FALSE(hostreceiver::IsFloatWord(word)) << word;
    }

    const auto script = Parse(kReceiver);
    struct Case {
        const char* function;
        const char* arguments;
        const char* error;  // null: the call fits
    };
    // All bad arguments of a call are told in one message, in their order, with positions counted
    // from 1. IsFloatWord refuses stof_exception, but CheckCall lets it pass for a Float, so in
    // "stof_exception 1.5LY" only argument 2 is named.
    const Case cases[] = {
        {"OnCancel", "75.000000 12.500000", nullptr},
        {"OnCancel", "-1 -1", nullptr},
        // What Kestrova sends for a fuel text with no number is the scenario's doing, not the script's.
        {"OnCancel", "stof_exception 12.500000", nullptr},
        {"OnCancel", "-1 stof_exception", nullptr},
        {"OnCancel", "stof_exception 1.5LY", "KestrovaReceiverScript.OnCancel: argument 2 \"1.5LY\" is not a Float"},
        {"OnCancel", "x 1.5LY",
         "KestrovaReceiverScript.OnCancel: argument 1 \"x\" is not a Float, argument 2 \"1.5LY\" is not a Float"},
        // Only Float parameters are looked at: a String takes any word.
        {"OnRequestedCallback", "stof_exception", nullptr},
        {"Scaled", "1 2 stof_exception", nullptr},
        {"Scaled", "1 x", "KestrovaReceiverScript.Scaled: argument 2 \"x\" is not a Float"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + c.arguments);
        const auto error = hostreceiver::CheckCall(script, "KestrovaReceiverScript", c.function, c.arguments);
        // The whole message is compared here, and a call that fits stands for an empty one.
        EXPECT_EQ(error.value_or(""), c.error ? c.error : "");
    }
}

// The script a receiver must be: the thirteen functions Kestrova calls, written out here by hand
// (not from the reference), one on line 2 + 2 k for the k-th.
constexpr const char* kWholeReceiver = R"(ScriptName KestrovaReceiverScript
Function OnLandingInputInProgress(Float a, Float b) Global
EndFunction
Function OnMarkerGroupContainerVisibilityChanged(Float a, Float b) Global
EndFunction
Function OnMarkerGroupEntryClicked(Float a, Float b) Global
EndFunction
Function OnMarkerGroupEntryHoverChanged(Float a, Float b) Global
EndFunction
Function OnShowRealCursor(Float a, Float b) Global
EndFunction
Function OnQuickSelectChange(Float a, Float b) Global
EndFunction
Function OnHintButtonClicked(Float a, Float b) Global
EndFunction
Function OnGalaxyFocusSystem(Float a, Float b) Global
EndFunction
Function OnCancel(Float a, Float b) Global
EndFunction
Function OnClearRoute(Float a, Float b) Global
EndFunction
Function OnOutpostEntrySelected(Float a, Float b) Global
EndFunction
Function OnExecuteRoute(Float a, Float b) Global
EndFunction
Function OnRequestedCallback(Float value) Global
EndFunction
)";

TEST(ReceiverReference, ChecksTheScriptWholeAgainstWhatKestrovaCalls)
{
    struct Mismatch {
        std::size_t line;
        std::string text;  // the whole text
    };
    struct Case {
        const char* name;
        // Applied one after another to the source as already changed, so an edit can move the
        // lines of what follows it.
        std::vector<std::pair<std::string, std::string>> edits;  // each text replaced once
        std::vector<Mismatch> expected;
    };
    // Both lines of the declaration, so that taking it out leaves no stray EndFunction, which the
    // parser would refuse.
    const std::string cancel = "Function OnCancel(Float a, Float b) Global\nEndFunction\n";
    // The ending shared by the messages about an existing OnCancel that does not fit. Its
    // parameter names come from the reference; the script's own names a and b differ and are no
    // mismatch.
    const std::string calls =
        "; Kestrova calls Function OnCancel(Float afFuelConsumption, Float afMaxFuelRange) Global";
    const Case cases[] = {
        {"whole", {}, {}},
        {"names and keywords in any case",
         {{"Function OnCancel(Float a, Float b) Global", "function oncancel(float a, FLOAT b) GLOBAL"}},
         {}},
        {"a further parameter with a default",
         {{"OnCancel(Float a, Float b)", "OnCancel(Float a, Float b, Int c = 1)"}},
         {}},
        {"a default for one passed",
         {{"OnRequestedCallback(Float value)", "OnRequestedCallback(Float value = -1.0)"}},
         {}},
        {"missing", {{cancel, ""}},
         {{1, "the script lacks OnCancel: Kestrova calls Function OnCancel(Float afFuelConsumption, Float "
              "afMaxFuelRange) Global on StarMapMenu_OnCancel"}}},
        {"missing request", {{"Function OnRequestedCallback(Float value) Global\nEndFunction\n", ""}},
         {{1, "the script lacks OnRequestedCallback: Kestrova calls Function OnRequestedCallback(Float afValue) "
              "Global on KestrovaRequestCallback fuelconsumption/maxfuelrange"}}},
        {"not Global", {{"OnCancel(Float a, Float b) Global", "OnCancel(Float a, Float b)"}},
         {{18, std::string("OnCancel is not declared Global, so CGF cannot call it") + calls}}},
        {"too few", {{"OnCancel(Float a, Float b)", "OnCancel(Float a)"}},
         {{18, std::string("OnCancel takes 1 parameter, Kestrova passes 2") + calls}}},
        {"too many", {{"OnCancel(Float a, Float b)", "OnCancel(Float a, Float b, Float c)"}},
         {{18, std::string("OnCancel takes 3 parameters, Kestrova passes 2; give the extra parameter a default value "
                           "(Float c = 0.0)") +
                   calls}}},
        {"two more, one with a default",
         {{"OnCancel(Float a, Float b)", "OnCancel(Float a, Float b, Int c, Bool d = true, String e, MyScript f)"}},
         {{18, std::string("OnCancel takes 6 parameters (5 without a default), Kestrova passes 2; give the extra "
                           "parameters default values (Int c = 0, String e = \"\", MyScript f = None)") +
                   calls}}},
        {"too many required",
         {{"OnRequestedCallback(Float value)", "OnRequestedCallback(Float value, Float d = 0.0, Int e)"}},
         {{26, "OnRequestedCallback takes 3 parameters (2 without a default), Kestrova passes 1; give the extra "
               "parameter a default value (Int e = 0); Kestrova calls Function OnRequestedCallback(Float afValue) "
               "Global"}}},
        {"an Int", {{"OnCancel(Float a, Float b)", "OnCancel(Float a, Int b)"}},
         {{18, std::string("OnCancel: parameter 2 b is Int, not Float") + calls}}},
        {"two Strings", {{"OnCancel(Float a, Float b)", "OnCancel(String a, String b)"}},
         {{18,
           std::string("OnCancel: parameter 1 a is String, not Float, parameter 2 b is String, not Float") + calls}}},
        {"misspelt", {{"OnGalaxyFocusSystem", "OnGalaxyFocusSytem"}},
         {{16, "OnGalaxyFocusSytem is not a function Kestrova calls; did you mean OnGalaxyFocusSystem? Kestrova calls "
               "Function OnGalaxyFocusSystem(Float afFuelConsumption, Float afMaxFuelRange) Global on "
               "StarMapMenu_Galaxy_FocusSystem"}}},
        {"in line order, the missing ones first",
         {{"Function OnExecuteRoute(Float a, Float b) Global\nEndFunction\n", ""}, {"OnCancel(", "OnCancle("},
          {"OnShowRealCursor(Float a, Float b) Global", "OnShowRealCursor(Float a, Float b)"}},
         {{1, "the script lacks OnExecuteRoute: Kestrova calls Function OnExecuteRoute(Float afFuelConsumption, Float "
              "afMaxFuelRange) Global on StarMapMenu_ExecuteRoute"},
          {10, "OnShowRealCursor is not declared Global, so CGF cannot call it; Kestrova calls Function "
               "OnShowRealCursor(Float afFuelConsumption, Float afMaxFuelRange) Global"},
          {18, "OnCancle is not a function Kestrova calls; did you mean OnCancel? Kestrova calls Function "
               "OnCancel(Float afFuelConsumption, Float afMaxFuelRange) Global on StarMapMenu_OnCancel"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string source = kWholeReceiver;
        for (const auto& [from, to] : c.edits) {
            // Only the first place found is changed. A text that is no longer in the script stops
            // the test, so a case cannot go on with a source that was never edited.
            const std::size_t at = source.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            source.replace(at, from.size(), to);
        }
        const auto mismatches = hostreceiver::CheckAgainstReference(Parse(source.c_str()));
        // The counts must agree before the loop, which reads the expected list at the same index.
        ASSERT_EQ(mismatches.size(), c.expected.size());
        for (std::size_t i = 0; i < mismatches.size(); ++i) {
            EXPECT_EQ(mismatches[i].line, c.expected[i].line) << mismatches[i].text;
            EXPECT_EQ(mismatches[i].text, c.expected[i].text);
        }
    }
}

// A function Kestrova calls that a declaration misspells: its calls name that declaration's line,
// and the misspelling is never offered as the name meant (of a call to it, or to another name).
TEST(ReceiverScript, CallsOfAMisspeltFunctionNameItsDeclaration)
{
    const auto script = Parse("ScriptName R\nFunction OnCancle(Float a, Float b) Global\nEndFunction\n"
                              "Function OnClear(Float a) Global\nEndFunction\n");
    // OnCancel is a function Kestrova calls, so the check can tell that OnCancle was meant to be
    // it, and blames the declaration instead of the call.
    const auto call = hostreceiver::CheckCall(script, "R", "OnCancel", "1 2");
    EXPECT_EQ(call.value_or(""), "R.OnCancel is not declared in the receiver script: OnCancle (line 2) misspells it");
    EXPECT_EQ(hostreceiver::CallLine(script, "R", "OnCancel"), 2u);
    // OnCancl is one letter short of OnCancle, but that name is itself a misspelling and must not
    // be passed on. Without a declaration to point to, the line is that of ScriptName.
    const auto other = hostreceiver::CheckCall(script, "R", "OnCancl", "1 2");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->find("did you mean"), std::string::npos) << *other;
    EXPECT_EQ(hostreceiver::CallLine(script, "R", "OnCancl"), 1u);
}

// Kestrova.ini as Kestrova holds it after a reload: each value with its line, defaults for the rest.
TEST(SettingsCheck, ReadsWhatKestrovaHoldsWithTheLines)
{
    const auto none = hostreceiver::ReadHeldSettings(std::nullopt);
    EXPECT_EQ(none.scriptName.value, "KestrovaReceiverScript");
    EXPECT_EQ(none.scriptName.line, 0u);
    EXPECT_TRUE(none.On("bOnCancel"));

    struct Case {
        std::string_view text;
        std::string scriptName;
        std::size_t scriptNameLine;
        // Whether bOnCancel is on, and below it the line that says so, 0 when it is on by default.
        bool cancel;
        std::size_t cancelLine;
    };
    for (const Case& c : {
             Case{"[Papyrus]\r\nsScriptName=Mine\r\n[Events]\r\nbOnCancel=0\r\n", "Mine", 2, false, 4},
             // Any value but 0 is on; an empty script name is the default; keys and sections in any case.
             Case{"[papyrus]\nSSCRIPTNAME=\n[events]\nBONCANCEL = false\n", "KestrovaReceiverScript", 0, true, 4},
             // The first key counts; quotes and blanks around a value go; a key elsewhere is not read.
             Case{"[Events]\nbOnCancel = \"0\"\nbOnCancel=1\n[Papyrus]\nbOnCancel=1\n sScriptName = 'A b' \n", "A b", 6,
                  false, 2},
             Case{"[Event]\nbOnCancel=0\n[Papyrus]\nsScriptName=x\nsScriptName=y\n", "x", 4, true, 0},
         }) {
        SCOPED_TRACE(c.text);
        const auto held = hostreceiver::ReadHeldSettings(c.text);
        EXPECT_EQ(held.scriptName.value, c.scriptName);
        EXPECT_EQ(held.scriptName.line, c.scriptNameLine);
        EXPECT_EQ(held.On("bOnCancel"), c.cancel);
        // The key is looked up in any case, like the names in the file.
        EXPECT_EQ(held.Line("boncancel"), c.cancelLine);
        // None of the texts sets this key, so it must stay on whatever the others do.
        EXPECT_TRUE(held.On("bExecuteRoute"));
    }
}

// The script whole through a run: what the settings switch off and the request before it is sent
// are notes; what a reload or the request makes due is told once, as an error; the calls it spoils
// point to its line.
TEST(ReceiverCheck, RequiresWhatKestrovaCallsWithTheSettingsItHolds)
{
    // The source loses two functions and gets a wrong parameter count in a third, which gives one
    // finding for each way it can become due: the request, a reload that switches its event on,
    // and neither.
    std::string source = kWholeReceiver;
    for (const std::string_view drop : {"Function OnCancel(Float a, Float b) Global\nEndFunction\n",
                                        "Function OnRequestedCallback(Float value) Global\nEndFunction\n"}) {
        // If the text were not found, erase would throw for the position npos, so a renamed
        // function in the script fails the test at once.
        source.erase(source.find(drop), drop.size());
    }
    // 32 is the length of the text searched for; it must change together with that text.
    source.replace(source.find("OnExecuteRoute(Float a, Float b)"), 32, "OnExecuteRoute(Float a)");
    const auto off = hostreceiver::ReadHeldSettings("[Events]\nbOnCancel=0\nbExecuteRoute=0\n");
    // The check takes the script, its path and the settings held at the start. The calls after it
    // are in the order of a run, and each builds on what was told before.
    hostreceiver::ReceiverCheck check(Parse(source.c_str()), "C:\\mods\\KestrovaReceiverScript.psc", off);

    const auto start = check.Start();
    // Nothing is due yet, so all three findings are notes. The two missing functions come before
    // the one with a wrong declaration.
    ASSERT_EQ(start.size(), 3u);
    EXPECT_FALSE(start[0].error);
    EXPECT_EQ(start[0].text.substr(0, 36), "the script lacks OnRequestedCallback");
    EXPECT_NE(start[0].text.find("not required until the scenario sends KestrovaRequestCallback"), std::string::npos);
    EXPECT_EQ(start[1].text, "the script lacks OnCancel: not required while Data\\SFSE\\Plugins\\Kestrova.ini switches "
                             "off its event (bOnCancel=0 at line 2)");
    EXPECT_FALSE(start[2].error);
    EXPECT_NE(start[2].text.find("not required while Data\\SFSE\\Plugins\\Kestrova.ini:3 switches it off "
                                 "(bExecuteRoute=0)"),
              std::string::npos);
    // Notes are not counted, only findings told as errors.
    EXPECT_EQ(check.FunctionErrors(), 0u);
    EXPECT_EQ(check.ToldAt("KestrovaReceiverScript", "OnCancel"), 0u);  // a call of it is its own error

    // The request makes the first note an error. The argument is the place in the scenario, which
    // the message repeats so that the reader sees from where on the function is needed.
    const auto request = check.RequestSent("s.txt:4");
    ASSERT_EQ(request.size(), 1u);
    EXPECT_TRUE(request[0].error);
    EXPECT_EQ(request[0].line, 1u);
    EXPECT_NE(request[0].text.find("; due from s.txt:4 on, which sends KestrovaRequestCallback"), std::string::npos);
    EXPECT_TRUE(check.RequestSent("s.txt:5").empty());  // told once

    // A reload of a file that switches cancels on and names another script.
    const auto reloaded = check.Reloaded(
        hostreceiver::ReadHeldSettings("[Papyrus]\nsScriptName=Other\n[Events]\nbExecuteRoute=0\n"), "s.txt:7");
    // The new settings have no bOnCancel line, so it is on by default and the missing OnCancel
    // becomes due. bExecuteRoute is still 0, so its wrong declaration adds nothing. The other
    // finding is the new script name, which comes first.
    ASSERT_EQ(reloaded.size(), 2u);
    // rfind from position 0 can only match at the very start, so this tests how the text begins.
    EXPECT_EQ(reloaded[0].text.rfind("ScriptName KestrovaReceiverScript is not sScriptName Other", 0), 0u)
        << reloaded[0].text;
    EXPECT_NE(reloaded[0].text.find("(Data\\SFSE\\Plugins\\Kestrova.ini:2)"), std::string::npos) << reloaded[0].text;
    EXPECT_EQ(reloaded[1].text.substr(0, 25), "the script lacks OnCancel");
    EXPECT_NE(reloaded[1].text.find("; due from s.txt:7 on, where Kestrova read"), std::string::npos);
    // The missing request function and the missing OnCancel. The name that does not fit is counted
    // apart, in NameErrors.
    EXPECT_EQ(check.FunctionErrors(), 2u);
    EXPECT_EQ(check.NameErrors(), 1u);
    // Once the error is told, ToldAt gives its line, here 1, as a missing function is told at the
    // ScriptName line. Before the reload the same question gave 0.
    EXPECT_EQ(check.ToldAt("KestrovaReceiverScript", "oncancel"), 1u);
    // Calls go to the script that the settings name. It is not this one, so the name error covers
    // a call to any function there, even OnClearRoute, which is declared correctly.
    EXPECT_EQ(check.ToldAt("other", "OnClearRoute"), 1u);
    EXPECT_EQ(check.ToldAt("KestrovaReceiverScript", "OnExecuteRoute"), 0u);  // still off: its calls are their own
    // Third is neither this script nor the one in the settings, so no error told covers it.
    EXPECT_EQ(check.ToldAt("Third", "OnCancel"), 0u);
}

// The file must be named after its ScriptName, and the ScriptName must be sScriptName: each told
// once, at the ScriptName line.
TEST(ReceiverCheck, TellsANameThatDoesNotFitOnce)
{
    struct Case {
        const char* file;
        std::string_view ini;
        std::vector<std::string> starts;  // of each error's text
    };
    // Only the file's name is compared, without folder and extension and in any case. An empty
    // settings text leaves the default script name, which fits.
    const Case cases[] = {
        {"KestrovaReceiverScript.psc", "", {}},
        {"scripts/kestrovareceiverscript.PSC", "", {}},
        {"Receiver.psc", "", {"ScriptName KestrovaReceiverScript is not the file's name Receiver: the game's compiler"}},
        {"KestrovaReceiverScript.psc", "[Papyrus]\nsScriptName=Mine\n",
         {"ScriptName KestrovaReceiverScript is not sScriptName Mine (Data\\SFSE\\Plugins\\Kestrova.ini:2)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The script is the complete one, so no finding about a function can mix with those about
        // names.
        hostreceiver::ReceiverCheck check(Parse(kWholeReceiver), c.file, hostreceiver::ReadHeldSettings(c.ini));
        std::vector<std::string> starts;
        for (const auto& finding : check.Start()) {
            EXPECT_TRUE(finding.error);
            EXPECT_EQ(finding.line, 1u);
            // Each text is cut to the length of the expected beginning. Where none is expected it
            // is cut to nothing but still added, so an unexpected finding makes the lists differ.
            // The length is taken from the first entry, which suits cases with at most one error.
            starts.push_back(finding.text.substr(0, c.starts.empty() ? 0 : c.starts[0].size()));
        }
        EXPECT_EQ(starts, c.starts);
        // Every name error told at the start is counted, once each.
        EXPECT_EQ(check.NameErrors(), c.starts.size());
    }
}

TEST(ReceiverScript, SplitsArgumentsAtBlanksButNotInsideQuotes)
{
    // The escaped quote does not end the string, so the blanks around it do not split the
    // argument.
    const auto arguments = hostreceiver::SplitPapyrusArguments("  1.5 \"a \\\" b\"  -1 ");
    ASSERT_EQ(arguments.size(), 3u);
    // The piece keeps its quotes and its backslash as written; nothing is unescaped.
    EXPECT_EQ(arguments[1], "\"a \\\" b\"");
    // Blanks in a row, or at either end, make no empty arguments.
    EXPECT_TRUE(hostreceiver::SplitPapyrusArguments("   ").empty());
}

}  // namespace
