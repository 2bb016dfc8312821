// The number texts: they need neither game nor files.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "starmap/FuelReadout.h"

namespace kestrova::testing {
namespace {

using ExtractFloatFromStringTest = ReadoutTest;

TEST_F(ExtractFloatFromStringTest, NormalisesTheLeadingNumber)
{
    struct Case {
        std::string input;
        std::string expected;
    };
    // Blanks before the number are skipped and whatever follows it is dropped. 16777217 is 2^24 +
    // 1, which no 32-bit float holds, so it rounds to 16777216; 3.4e38 prints every digit of the
    // nearest float, not the number typed. 0X1p-2 is hexadecimal: 1 times 2^-2, or 0.25.
    const Case cases[] = {
        {"75", "75.000000"},
        {"   12.5", "12.500000"},
        {"\t\n 3", "3.000000"},
        {"12.5 LY", "12.500000"},
        {"0.1", "0.100000"},
        {"16777217", "16777216.000000"},  // through a 32-bit float
        {"-7.25e1", "-72.500000"},
        {"+.5", "0.500000"},
        {"-0", "-0.000000"},
        {"3.4e38", "339999995214436424907732413799364296704.000000"},
        {"0x1A", "26.000000"},
        {"0X1p-2", "0.250000"},
        {"inf", "inf"},
        {"-Infinity", "-inf"},
        {"INF LY", "inf"},
        {"nan", "nan"},
        {"NaN(123)", "nan"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kestrova::ExtractFloatFromString(c.input), c.expected) << '"' << c.input << '"';
    }
    EXPECT_EQ(m_log.Lines(), std::vector<LogLine>{});
}

TEST_F(ExtractFloatFromStringTest, NoNumberOrOutOfRangeGivesTheMarkerAndOneLine)
{
    // 1e39 is past the largest float, about 3.4e38. The braces in "{} fuel" must reach the log as
    // they are, not be taken for a format placeholder.
    const std::string inputs[] = {"LY 12.5", "1e39", "-1e39", "-", ".", "e5", "x", "{} fuel"};
    for (const std::string& input : inputs) {
        m_log.Clear();
        EXPECT_EQ(kestrova::ExtractFloatFromString(input), "stof_exception") << '"' << input << '"';
        EXPECT_EQ(m_log.Lines(),
                  std::vector<LogLine>{Error(
                      "ExtractFloatFromString   -->   std::stof exception thrown for srcString = " +
                      input)})
            << '"' << input << '"';
    }
}

// Plain decimals take a quicker road than strtof and "%f"; at the edges of that road (digit
// counts, the float range's ends, rounding, what follows the number) both must give one text.
TEST_F(ExtractFloatFromStringTest, PlainDecimalsReadAsTheCLibraryReadsThem)
{
    const auto cLibrary = [](const std::string& a_text) {
        char* end = nullptr;
        // strtof does not reset errno on success, so a stale ERANGE would turn a good number into
        // the marker.
        errno = 0;
        const float value = std::strtof(a_text.c_str(), &end);
        if (end == a_text.c_str() || errno == ERANGE) {
            return std::string("stof_exception");
        }
        char text[400];
        std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
        return std::string(text);
    };
    // The 39-digit number starting with 34028 is one below the midpoint between FLT_MAX and 2^128,
    // so it still rounds down to FLT_MAX. 1.0000005 becomes a float near 1.000000477 and prints as
    // 1.000000. The last two literals are split so that the 5 does not join the escape before it;
    // the length 4 keeps the zero byte and the 5 behind it, while strtof stops at 12.
    const std::string cases[] = {
        "0", "-0.0", "007", "75", "12.5 LY", " \v\f\r12.5", "1.", ".5", "-.5", "0.1", "2.5", "0.0000005",
        "0.00000049999", "1.0000005", "16777217", "16777219", "0.3333333333333333333333333",
        std::string(38, '9'), std::string(39, '9'), "340282356779733661637539395458142568447",
        "3.402823567797336e38", "0.000000000000000000000000000000000000011754944",   // FLT_MIN
        "0.000000000000000000000000000000000000011754942",                           // below it
        "0.0000000000000000000000000000000000000000000014",                          // subnormal
        "0." + std::string(60, '0') + "1", "12.5e1", "12.5E", "0x10", "12.5.5", "12,5", "1-2",
        std::string("12\0" "5", 4), "\xA0" "5",
    };
    for (const std::string& text : cases) {
        m_log.Clear();
        EXPECT_EQ(kestrova::ExtractFloatFromString(text), cLibrary(text)) << '"' << text << '"';
    }
}

// Empty text is not a failure: in the fuel payload it becomes -1, where a text without a number
// gives the marker.
TEST_F(ExtractFloatFromStringTest, EmptyTextStaysEmptyWithoutALine)
{
    EXPECT_EQ(kestrova::ExtractFloatFromString(""), "");
    EXPECT_EQ(m_log.Lines(), std::vector<LogLine>{});
}

}  // namespace
}  // namespace kestrova::testing
