// The game version and the reading of its product version text.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "REL/Version.h"

namespace {

using REL::Version;

TEST(GameVersion, TextFormWithSeparator)
{
    const Version version(1, 9, 67, 0);
    EXPECT_EQ(version.string("."), "1.9.67.0");
    EXPECT_EQ(version.string("-"), "1-9-67-0");
    // Without an argument the separator is a dot; 65535, the largest 16-bit value, must print
    // unsigned.
    EXPECT_EQ(Version(65535, 0, 1, 2).string(), "65535.0.1.2");
}

TEST(GameVersion, ComparesAllFourParts)
{
    EXPECT_EQ(Version(1, 9, 67, 0), Version(1, 9, 67, 0));
    for (const Version other : {Version(2, 9, 67, 0), Version(1, 8, 67, 0), Version(1, 9, 66, 0), Version(1, 9, 67, 1)}) {
        EXPECT_NE(Version(1, 9, 67, 0), other) << other.string();
    }
}

TEST(GameVersion, ParseProductVersion)
{
    // A piece must fit 32 bits and then keeps its low 16: 65537 is 0x10001 and gives 1, 131071 is
    // 0x1FFFF and gives 65535, but 4294967296 is 2^32 and is refused. Missing pieces count as 0,
    // while an empty one, as after the last dot of "1.9.", refuses the whole text.
    const struct {
        const char* text;
        std::optional<Version> expected;  // nothing: the text gives no version
    } cases[] = {
        {"1.9.67.0", Version(1, 9, 67, 0)},
        {"1.9", Version(1, 9, 0, 0)},
        {"7", Version(7, 0, 0, 0)},
        {"1.9.67.0.5", Version(1, 9, 67, 0)},
        {"1.9.67.0.junk", Version(1, 9, 67, 0)},    // pieces after the fourth are not read
        {"65536.65537.0.131071", Version(0, 1, 0, 65535)},  // low 16 bits
        {"4294967295.0.0.0", Version(65535, 0, 0, 0)},
        {"4294967296.0.0.0", std::nullopt},         // out of range
        {"1.99999999999999999999.0.0", std::nullopt},
        {"1.x.67.0", std::nullopt},
        {"1.9.67.x", std::nullopt},
        {"1.9.67.0x", std::nullopt},
        {"1..67.0", std::nullopt},
        {"1.9.", std::nullopt},
        {"", std::nullopt},
        {"-1.9.67.0", std::nullopt},
        {"+1.9.67.0", std::nullopt},
        {" 1.9.67.0", std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string("text \"") + test.text + "\"");
        const REL::ProductVersionReading reading = REL::parse_product_version(test.text);
        EXPECT_EQ(reading.version, test.expected);
        // A reading carries either a version or an error text, not both and not neither.
        EXPECT_EQ(reading.error.empty(), test.expected.has_value()) << reading.error;
    }
}

TEST(GameVersion, ParseErrorNamesTheBadPiece)
{
    // Only the fragment with the quoted piece is matched, so the wording around it may change.
    EXPECT_NE(REL::parse_product_version("1.x.67.0").error.find("not a number: \"x\""), std::string::npos);
    EXPECT_NE(REL::parse_product_version("1.9.4294967296.0").error.find("out of range: \"4294967296\""),
              std::string::npos);
}

}  // namespace
