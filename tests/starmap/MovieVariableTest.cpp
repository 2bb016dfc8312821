// Reading the star map movie's variables as text, and the fuel payload built from two of them.

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameFixture.h"
#include "hostgame/MovieVariable.h"
#include "starmap/FuelReadout.h"
#include "starmap/MenuTracking.h"
#include "starmap/MovieVariable.h"

namespace kestrova::testing {
namespace {

using hostgame::MovieVariable;
using RE::Scaleform::GFx::Value;

constexpr const char* kStarMap = "GalaxyStarMapMenu";
constexpr const char* kPath = "root1.Menu_mc.Test_mc.text_tf.text";

// Ends a read that reached a value but got no text from it. Reads that stop earlier, at the menu,
// the root or a missing value, log their own line instead of this one.
const LogLine kEmptyLine = Error("GetAS3VariableAsString   -->   returning empty string.");
const LogLine kNoMenuLine = Error("GetAS3VariableAsString   -->   theMenu is nullptr.");

class MovieVariableTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        m_world->ShowMenu(kStarMap);
        // Showing the menu logs that the held pointer was filled; that line would otherwise turn
        // up in the tests that compare the log without clearing it first.
        m_log.Clear();
    }

    std::string Read(const char* a_path = kPath)
    {
        return kestrova::GetAS3VariableAsString(kStarMap, a_path);
    }
};

// Integers print as plain digits while numbers get six decimals: Int(42) gives "42", Number(42.0)
// gives "42.000000". Strings come back untouched, blanks included.
TEST_F(MovieVariableTest, EachKindReadsAsItsText)
{
    struct Case {
        const char* label;
        MovieVariable value;
        std::string expected;
    };
    // The last wide case holds the UTF-8 bytes of one character between a and b, and expects n in
    // its place. Its literal is split because b is a hex digit and would otherwise join the \xAD
    // escape.
    const Case cases[] = {
        {"string", MovieVariable::String("12.5 LY"), "12.5 LY"},
        {"string with blanks", MovieVariable::String("  75 / 100  "), "  75 / 100  "},
        {"managed string", MovieVariable::Managed("Managed 30"), "Managed 30"},
        {"wide string", MovieVariable::WideString("Fuel 42"), "Fuel 42"},
        {"wide string, no one-byte form", MovieVariable::WideString("a\xE4\xB8\xAD" "b"), "anb"},
        {"true", MovieVariable::Boolean(true), "True"},
        {"false", MovieVariable::Boolean(false), "False"},
        {"int", MovieVariable::Int(42), "42"},
        {"negative int", MovieVariable::Int(-5), "-5"},
        {"smallest int", MovieVariable::Int(std::numeric_limits<std::int32_t>::min()), "-2147483648"},
        {"zero", MovieVariable::Int(0), "0"},
        {"uint", MovieVariable::UInt(std::numeric_limits<std::uint32_t>::max()), "4294967295"},
        {"number", MovieVariable::Number(42.0), "42.000000"},
        {"fraction", MovieVariable::Number(2.5), "2.500000"},
        {"negative number", MovieVariable::Number(-0.125), "-0.125000"},
        {"huge number", MovieVariable::Number(1e20), "100000000000000000000.000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        m_world->SetVariable(kStarMap, kPath, c.value);
        EXPECT_EQ(Read(), c.expected);
    }
    EXPECT_EQ(m_log.Lines(), std::vector<LogLine>{});
    EXPECT_FALSE(m_world->GetCounters().AnyOutstanding());
}

// An empty string that was read without trouble ends just like an object or undefined: same empty
// text, same line, so the caller cannot tell them apart.
TEST_F(MovieVariableTest, KindsWithoutTextGiveTheEmptyTextAndOneLine)
{
    struct Case {
        const char* label;
        MovieVariable value;
    };
    const Case cases[] = {
        {"object", MovieVariable::Object()},
        {"undefined", MovieVariable::Undefined()},
        {"empty string", MovieVariable::String("")},
        {"empty managed string", MovieVariable::Managed("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        m_log.Clear();
        m_world->SetVariable(kStarMap, kPath, c.value);
        EXPECT_EQ(Read(), "");
        EXPECT_EQ(m_log.Lines(), std::vector<LogLine>{kEmptyLine});
    }
    EXPECT_FALSE(m_world->GetCounters().AnyOutstanding());
}

// Makes a payload with a chosen first byte, such as a boolean holding 2. Assigning 2 to a bool
// would store true, so the byte is copied in raw, after the null pointer has initialised the
// union.
Value::Payload PayloadWithByte(std::uint8_t a_byte)
{
    Value::Payload payload{.object = nullptr};
    std::memcpy(&payload, &a_byte, 1);
    return payload;
}

TEST_F(MovieVariableTest, RawTypeWordsAndNullPointers)
{
    // Static, so that the nodes stay valid for as long as the world may hold the payloads pointing
    // at them.
    static constexpr Value::StringNode kNodeWithoutCharacters{nullptr};
    static constexpr Value::StringNode kNode{"Node text"};
    // The names tell which pointer was null: ch is the one in the payload itself, be it a node,
    // plain or wide characters; ch2 is the character pointer inside a managed node.
    const LogLine ch = Error("GetAS3VariableAsString   -->   ch is nullptr.");
    const LogLine ch2 = Error("GetAS3VariableAsString   -->   ch2 is nullptr.");

    struct Case {
        const char* label;
        std::uint32_t typeWord;
        Value::Payload payload;
        std::string expected;
        std::vector<LogLine> lines;
    };
    // Each word is a kind plus flag bits. Bit 0x40 changes nothing on an int (0x43 reads as 0x03,
    // giving 7), but on a string it makes the payload a node (0x46 against 0x06). With bit 0x80
    // the value has no text, even when its payload is valid: 0x86 and 0x83 both read as empty.
    const Case cases[] = {
        {"bool byte 2 is not true", 0x02, PayloadWithByte(2), "False", {}},
        {"bool byte 1", 0x02, PayloadWithByte(1), "True", {}},
        {"managed bit outside the kind", 0x43, {.int32 = 7}, "7", {}},
        {"managed node", 0x46, {.node = &kNode}, "Node text", {}},
        {"plain characters", 0x06, {.string = "Plain"}, "Plain", {}},
        {"managed, null node", 0x46, {.node = nullptr}, "", {ch, kEmptyLine}},
        {"managed, null characters", 0x46, {.node = &kNodeWithoutCharacters}, "", {ch2, kEmptyLine}},
        {"plain, null characters", 0x06, {.string = nullptr}, "", {ch, kEmptyLine}},
        {"wide, null characters", 0x07, {.wideString = nullptr}, "", {ch, kEmptyLine}},
        {"code 1", 0x01, {.object = nullptr}, "", {kEmptyLine}},
        {"conversion bit on a string", 0x86, {.string = "Hidden"}, "", {kEmptyLine}},
        {"conversion bit on an int", 0x83, {.int32 = 7}, "", {kEmptyLine}},
        {"array", 0x09, {.object = nullptr}, "", {kEmptyLine}},
        {"code 15", 0x0F, {.object = nullptr}, "", {kEmptyLine}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        m_log.Clear();
        m_world->SetRawVariable(kStarMap, kPath, c.typeWord, c.payload);
        EXPECT_EQ(Read(), c.expected);
        EXPECT_EQ(m_log.Lines(), c.lines);
    }
}

TEST_F(MovieVariableTest, ArgumentsAndMissingThings)
{
    m_world->SetVariable(kStarMap, kPath, MovieVariable::String("30"));

    // Empty arguments: nothing read and nothing logged.
    EXPECT_EQ(kestrova::GetAS3VariableAsString("", kPath), "");
    EXPECT_EQ(kestrova::GetAS3VariableAsString(kStarMap, ""), "");
    EXPECT_EQ(m_log.Lines(), std::vector<LogLine>{});

    // The menu name selects nothing: the held star map is read.
    EXPECT_EQ(kestrova::GetAS3VariableAsString("AnyMenu", kPath), "30");

    EXPECT_EQ(Read("root1.Menu_mc.Missing_mc.text"), "");
    // The log was not cleared after the empty arguments, so this single line also shows that the
    // read under AnyMenu logged nothing.
    EXPECT_EQ(m_log.Lines(), std::vector<LogLine>{Error("GetAS3VariableAsString   -->   GFxValue is nullptr.")});

    m_log.Clear();
    // A variable set and then removed must end like a path that was never set, with the same
    // single line.
    m_world->UnsetVariable(kStarMap, kPath);
    EXPECT_EQ(Read(), "");
    EXPECT_EQ(m_log.Lines(), std::vector<LogLine>{Error("GetAS3VariableAsString   -->   GFxValue is nullptr.")});
    EXPECT_FALSE(m_world->GetCounters().AnyOutstanding());
}

// GetMenuRoot reports first and its caller second, and the read stops there, without the line
// about returning an empty string. A menu with no movie and a movie with no root are told alike.
TEST_F(MovieVariableTest, NoMovieOrNoRootGivesTwoLines)
{
    m_world->SetVariable(kStarMap, kPath, MovieVariable::String("30"));
    for (hostgame::MovieState state : {hostgame::MovieState::kNoMovie, hostgame::MovieState::kMovieWithoutRoot}) {
        m_log.Clear();
        m_world->SetMovieState(kStarMap, state);
        EXPECT_EQ(Read(), "");
        EXPECT_EQ(m_log.Lines(),
                  (std::vector<LogLine>{Error("GetMenuRoot: error: theMenu.root couldn't be found."),
                                        Error("GetAS3VariableAsString   -->   menuRoot is nullptr.")}));
    }
}

// Hiding the menu clears the held pointer, so the read gives up before it asks for a root; asking
// would add GetMenuRoot's line.
TEST_F(MovieVariableTest, NothingHeldGivesOneLine)
{
    m_world->SetVariable(kStarMap, kPath, MovieVariable::String("30"));
    m_world->HideMenu(kStarMap);
    m_log.Clear();
    EXPECT_EQ(Read(), "");
    EXPECT_EQ(m_log.Lines(), std::vector<LogLine>{kNoMenuLine});
}

// Reads that fail must give back what they took just as successful ones do, so each round mixes
// three strings with an object and a missing path: 2000 rounds, 10000 reads.
TEST_F(MovieVariableTest, ManyReadsLeaveNothingOutstanding)
{
    m_world->SetVariable(kStarMap, "root1.a", MovieVariable::Managed("Managed 1"));
    m_world->SetVariable(kStarMap, "root1.b", MovieVariable::String("Plain 2"));
    m_world->SetVariable(kStarMap, "root1.c", MovieVariable::WideString("Wide 3"));
    m_world->SetVariable(kStarMap, "root1.d", MovieVariable::Object());
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(Read("root1.a"), "Managed 1");
        ASSERT_EQ(Read("root1.b"), "Plain 2");
        ASSERT_EQ(Read("root1.c"), "Wide 3");
        ASSERT_EQ(Read("root1.d"), "");
        ASSERT_EQ(Read("root1.missing"), "");
    }
    EXPECT_EQ(m_world->GetCounters(), hostgame::Counters{});
}

// --- the fuel payload --------------------------------------------------------------------------

using FuelMeterStringTest = MovieVariableTest;

// The payload is the amount, one space, then the data. Each text goes through
// ExtractFloatFromString, which drops the unit: "12.5 LY" becomes 12.500000.
TEST_F(FuelMeterStringTest, BothReadingsAmountFirst)
{
    m_world->SetVariable(kStarMap, kestrova::kFuelAmountPath, MovieVariable::String("75"));
    m_world->SetVariable(kStarMap, kestrova::kFuelDataPath, MovieVariable::Managed("12.5 LY"));
    EXPECT_EQ(kestrova::GetFuelMeterString(), "75.000000 12.500000");
    EXPECT_EQ(m_log.Lines(), std::vector<LogLine>{});
    EXPECT_FALSE(m_world->GetCounters().AnyOutstanding());
}

// An empty field stands as a bare -1, without decimals. The one line comes from reading the
// amount; turning its empty text into a number adds none.
TEST_F(FuelMeterStringTest, AnEmptyFieldGivesMinusOne)
{
    m_world->SetVariable(kStarMap, kestrova::kFuelAmountPath, MovieVariable::String(""));
    m_world->SetVariable(kStarMap, kestrova::kFuelDataPath, MovieVariable::Number(30.0));
    EXPECT_EQ(kestrova::GetFuelMeterString(), "-1 30.000000");
    EXPECT_EQ(m_log.Lines(), std::vector<LogLine>{kEmptyLine});
}

// Only the log shows the order of reading, since the payload puts the amount first. Neither text
// begins with a number, so both give the marker instead of -1; the digits further on do not count.
TEST_F(FuelMeterStringTest, TheDataFieldIsReadFirst)
{
    m_world->SetVariable(kStarMap, kestrova::kFuelAmountPath, MovieVariable::String("amount 1"));
    m_world->SetVariable(kStarMap, kestrova::kFuelDataPath, MovieVariable::String("data 2"));
    EXPECT_EQ(kestrova::GetFuelMeterString(), "stof_exception stof_exception");
    const std::string prefix = "ExtractFloatFromString   -->   std::stof exception thrown for srcString = ";
    EXPECT_EQ(m_log.Lines(), (std::vector<LogLine>{Error(prefix + "data 2"), Error(prefix + "amount 1")}));
}

// Each field is read on its own, so the closed menu is reported twice and both parts fall back to
// -1, as for an empty field.
TEST_F(FuelMeterStringTest, StarMapClosed)
{
    m_world->SetVariable(kStarMap, kestrova::kFuelAmountPath, MovieVariable::String("75"));
    m_world->HideMenu(kStarMap);
    m_log.Clear();
    EXPECT_EQ(kestrova::GetFuelMeterString(), "-1 -1");
    EXPECT_EQ(m_log.Lines(), (std::vector<LogLine>{kNoMenuLine, kNoMenuLine}));
}

}  // namespace
}  // namespace kestrova::testing
