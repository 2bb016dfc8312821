// The INI switch rule alone: no game, no files.

#include <string_view>

#include <gtest/gtest.h>

#include "settings/Settings.h"

namespace kestrova::testing {
namespace {

// Checks IniStringToBool against a table of texts, where even "false", an empty text and a zero
// with a space beside it must read as true.
TEST(IniStringToBool, OnlyTheSingleCharacterZeroIsFalse)
{
    struct Case {
        std::string_view text;
        bool expected;
    };
    // The last row gives its length, 2: built from the bare literal, the view would end at the NUL
    // and equal "0", which expects false.
    const Case cases[] = {
        {"0", false},   {"1", true},  {"true", true}, {"false", true}, {"no", true},
        {"off", true},  {"00", true}, {"0.0", true},  {"", true},      {" 0", true},
        {"0 ", true},   {"O", true},  {std::string_view("0\0", 2), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kestrova::IniStringToBool(c.text), c.expected) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace kestrova::testing
