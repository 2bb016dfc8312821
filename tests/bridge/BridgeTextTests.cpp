// The bridge's text work, without a game: CGF lines, the request parameter taken out of the
// game's parsed block, the keyword comparison and the address texts of the log.
#include <cstring>
#include <new>
#include <stdexcept>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "bridge/ConsoleCall.h"
#include "bridge/detail/RequestText.h"
#include "diag/CallbackGuard.h"

namespace kestrova {
namespace {

using testing::Error;
using testing::LogCapture;

struct CgfCase {
    const char* script;
    const char* function;
    const char* arguments;
    const char* line;
};

void PrintTo(const CgfCase& a_case, std::ostream* a_out) { *a_out << a_case.line; }

class ComposeCgfLineTest : public ::testing::TestWithParam<CgfCase> {};

TEST_P(ComposeCgfLineTest, ComposesByteForByte)
{
    const CgfCase& c = GetParam();
    EXPECT_EQ(ComposeCgfLine(c.script, c.function, c.arguments), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ComposeCgfLineTest,
    ::testing::Values(
        CgfCase{"KestrovaReceiverScript", "OnExecuteRoute", "35.000000 30.000000",
                R"(CGF "KestrovaReceiverScript.OnExecuteRoute" 35.000000 30.000000)"},
        CgfCase{"KestrovaReceiverScript", "OnMarkerGroupEntryClicked", "75.000000 12.500000",
                R"(CGF "KestrovaReceiverScript.OnMarkerGroupEntryClicked" 75.000000 12.500000)"},
        CgfCase{"KestrovaReceiverScript", "OnRequestedCallback", "30.000000",
                R"(CGF "KestrovaReceiverScript.OnRequestedCallback" 30.000000)"},
        // Nothing is escaped or trimmed: blanks and quotes go in as they are.
        CgfCase{"My \"Script\"", "On X", "  a  b ", R"(CGF "My "Script".On X"   a  b )"},
        CgfCase{"", "OnRequestedCallback", "-1", R"(CGF ".OnRequestedCallback" -1)"}));

// A parsed block whose text bytes are all distinct from their neighbours, so a copy that takes
// the wrong bytes or too many shows.
RE::Script::ParsedParameters BlockOfLength(std::uint8_t a_length)
{
    RE::Script::ParsedParameters block{};
    block.textLength = a_length;
    for (std::size_t i = 0; i < sizeof(block.text); ++i) {
        block.text[i] = static_cast<char>('a' + i % 26);
    }
    return block;
}

TEST(ReadRequestParameterTest, TakesExactlyTheDeclaredBytesUpToTheBuffer)
{
    struct Case {
        std::uint8_t declared;
        std::size_t kept;
        bool cut;
    };
    for (const Case c : {Case{0, 0, false}, Case{1, 1, false}, Case{12, 12, false},
                         Case{150, 150, false}, Case{151, 150, true}, Case{200, 150, true},
                         Case{255, 150, true}}) {
        SCOPED_TRACE(static_cast<int>(c.declared));
        const RE::Script::ParsedParameters block = BlockOfLength(c.declared);
        const detail::RequestParameter parameter = detail::ReadRequestParameter(&block);
        EXPECT_EQ(parameter.text, std::string(block.text, c.kept));
        EXPECT_EQ(parameter.declaredLength, c.declared);
        EXPECT_EQ(parameter.WasCut(), c.cut);
    }
}

TEST(ReadRequestParameterTest, KeepsEmbeddedZeroBytesAndIgnoresBytesAfterTheLength)
{
    RE::Script::ParsedParameters block{};
    block.textLength = 3;
    std::memcpy(block.text, "a\0bXYZ", 6);
    EXPECT_EQ(detail::ReadRequestParameter(&block).text, std::string("a\0b", 3));
}

TEST(ReadRequestParameterTest, NullBlockGivesTheEmptyText)
{
    const detail::RequestParameter parameter = detail::ReadRequestParameter(nullptr);
    EXPECT_TRUE(parameter.text.empty());
    EXPECT_FALSE(parameter.WasCut());
}

TEST(KeywordTest, LowerCasesOnlyAsciiLettersAndComparesTheWholeText)
{
    struct Case {
        std::string word;
        bool fuelConsumption;
    };
    for (const Case& c : {Case{"fuelconsumption", true}, Case{"FuelConsumption", true},
                          Case{"FUELCONSUMPTION", true}, Case{"fuel", false},
                          Case{" fuelconsumption", false}, Case{"fuelconsumption ", false},
                          Case{"fuelconsumptionx", false},
                          // Bytes above 127 are not letters of the "C" locale.
                          Case{"fuelconsumption\xC9", false}}) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(detail::EqualsAsCString(detail::ToLowerAscii(c.word), "fuelconsumption"),
                  c.fuelConsumption);
    }
    EXPECT_EQ(detail::ToLowerAscii("MaxFuelRange@[`{\xC9"), "maxfuelrange@[`{\xC9");
}

TEST(ToUpperHexTest, UpperCaseWithoutLeadingZeros)
{
    EXPECT_EQ(detail::ToUpperHex(0), "0");
    EXPECT_EQ(detail::ToUpperHex(0x2AF), "2AF");
    EXPECT_EQ(detail::ToUpperHex(0x140000000), "140000000");
    EXPECT_EQ(detail::ToUpperHex(0xFFFFFFFFFFFFFFFF), "FFFFFFFFFFFFFFFF");
}

TEST(GetAddressAsHexTest, NamesAddressesRelativeToTheGameModule)
{
    constexpr std::uint64_t kBase = 0x140000000;
    struct Case {
        std::uint64_t address;
        std::uint64_t base;
        const char* text;
        bool errorLine;
    };
    for (const Case& c : {Case{0, kBase, "", false},
                          Case{kBase + 0x2AF, kBase, "Starfield.exe + 0x2AF", false},
                          Case{kBase, kBase, "140000000", true},
                          Case{0x1000, kBase, "1000", false},
                          Case{0xABCDEF, 0, "ABCDEF", false}}) {
        SCOPED_TRACE(c.text);
        LogCapture log;
        EXPECT_EQ(detail::GetAddressAsHex(c.address, c.base), c.text);
        if (c.errorLine) {
            EXPECT_EQ(log.Lines(), (std::vector{Error("GetAddressAsHex: error: calculated offset <= 0 ???")}));
        } else {
            EXPECT_TRUE(log.Lines().empty());
        }
    }
}

TEST(GuardCallbackTest, ExceptionIsLoggedNamingTheCallbackAndTheFallbackReturned)
{
    LogCapture log;
    EXPECT_FALSE(diag::GuardCallback("Execute_KestrovaRequestCallback", false,
                                       []() -> bool { throw std::runtime_error("receiver went away"); }));
    diag::GuardCallback("KestrovaStarMapMenu_OnCancelClass::ProcessEvent", [] { throw std::bad_alloc(); });
    diag::GuardCallback("HandleOnPostDataLoad", [] { throw 42; });
    EXPECT_EQ(log.Lines(),
              (std::vector{Error("Execute_KestrovaRequestCallback: error: stopped by an exception: receiver went away"),
                           Error(std::string("KestrovaStarMapMenu_OnCancelClass::ProcessEvent: error: stopped by an exception: ") + std::bad_alloc().what()),
                           Error("HandleOnPostDataLoad: error: stopped by an exception: not a std::exception")}));
}

TEST(GuardCallbackTest, ResultPassesThroughWhenNothingThrows)
{
    LogCapture log;
    EXPECT_TRUE(diag::GuardCallback("Execute_KestrovaRequestCallback", false, [] { return true; }));
    int runs = 0;
    diag::GuardCallback("KestrovaStarMapMenu_OnCancelClass::ProcessEvent", [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
}  // namespace kestrova
