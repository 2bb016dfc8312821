// Reading a receiver script's declarations and checking CGF calls against them.
#include <gtest/gtest.h>

#include "hostreceiver/ReceiverScript.h"

namespace {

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
    EXPECT_EQ(script.Find("NotReal"), nullptr);
    EXPECT_EQ(script.Find("AlsoNotReal"), nullptr);
    EXPECT_EQ(script.Find("X"), nullptr);

    struct Expected {
        const char* name;
        std::size_t parameters, required;
        bool global, native;
    };
    for (const Expected& e : {Expected{"OnCancel", 2, 2, true, false}, Expected{"OnRequestedCallback", 1, 1, true, true},
                              Expected{"Scaled", 3, 1, true, false}, Expected{"NotGlobal", 1, 1, false, false},
                              Expected{"Continued", 2, 2, true, false}}) {
        SCOPED_TRACE(e.name);
        const auto* function = script.Find(e.name);
        ASSERT_NE(function, nullptr);
        EXPECT_EQ(function->parameterCount, e.parameters);
        EXPECT_EQ(function->requiredCount, e.required);
        EXPECT_EQ(function->global, e.global);
        EXPECT_EQ(function->native, e.native);
    }
}

TEST(ReceiverScript, ChecksCallsByNameGlobalAndArgumentCount)
{
    const auto script = Parse(kReceiver);
    struct Case {
        const char* script;
        const char* function;
        const char* arguments;
        const char* errorPart;  // null: the call fits
    };
    const Case cases[] = {
        {"KestrovaReceiverScript", "OnCancel", "75.000000 12.500000", nullptr},
        {"kestrovareceiverscript", "oncancel", "1 2", nullptr},
        {"KestrovaReceiverScript", "OnCancel", "75.000000", "takes 2 arguments, the call passes 1"},
        {"KestrovaReceiverScript", "OnRequestedCallback", "\"a b\"", nullptr},
        {"KestrovaReceiverScript", "OnRequestedCallback", "", "the call passes 0"},
        {"KestrovaReceiverScript", "Scaled", "1", nullptr},
        {"KestrovaReceiverScript", "Scaled", "1 2 3 4", "takes 1 to 3 arguments"},
        {"KestrovaReceiverScript", "NotGlobal", "1", "NotGlobal is not declared Global"},
        {"KestrovaReceiverScript", "OnMissing", "1", "OnMissing is not declared"},
        {"OtherScript", "OnCancel", "1 2", "not a function of the receiver script"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + c.arguments);
        const auto error = hostreceiver::CheckCall(script, c.script, c.function, c.arguments);
        if (!c.errorPart) {
            EXPECT_FALSE(error) << *error;
        } else {
            ASSERT_TRUE(error);
            EXPECT_NE(error->find(c.errorPart), std::string::npos) << *error;
        }
    }
}

TEST(ReceiverScript, ReportsMalformedSourcesWithTheirLine)
{
    struct Case {
        const char* source;
        std::size_t line;
    };
    for (const Case& c : {Case{"ScriptName S\nFunction F Global\n", 2}, Case{"Function F(Int a\n", 1},
                          Case{"ScriptName S\n{ never closed\n", 2}, Case{";/ never closed\n", 1},
                          Case{"\n\nFunction F(String s = \"open) Global\n", 3}}) {
        const auto parsed = hostreceiver::ParseReceiverScript(c.source);
        EXPECT_FALSE(parsed.script) << c.source;
        EXPECT_EQ(parsed.line, c.line) << c.source;
        EXPECT_NE(parsed.error, "");
    }
}

TEST(ReceiverScript, SplitsArgumentsAtBlanksButNotInsideQuotes)
{
    const auto arguments = hostreceiver::SplitPapyrusArguments("  1.5 \"a \\\" b\"  -1 ");
    ASSERT_EQ(arguments.size(), 3u);
    EXPECT_EQ(arguments[1], "\"a \\\" b\"");
    EXPECT_TRUE(hostreceiver::SplitPapyrusArguments("   ").empty());
}

}  // namespace
