// The one UTF-8/UTF-16 converter: exact both ways, and nothing for text that is not valid.
#include "diag/Utf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf, ConvertsEveryLengthOfSequenceBothWays)
{
    // The literals are split after \x9F because a hex escape takes every hex digit that follows,
    // and the "e" is one. The text with a NUL passes its length, since a constructor from a plain
    // pointer would stop at the NUL.
    const struct {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"empty", "", u""},
        {"ASCII with a NUL inside", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"two bytes", "Gr\xC3\xB6\xC3\x9F" "e", u"Gr\u00F6\u00DFe"},
        {"Cyrillic folder", "C:\\\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B", u"C:\\\u0418\u0433\u0440\u044B"},
        {"three bytes, the highest", "\xE6\x97\xA5\xEF\xBF\xBF", u"\u65E5\uFFFF"},
        {"four bytes: a surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"the highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(diag::Utf8ToUtf16(test.utf8), test.utf16);
        EXPECT_EQ(diag::Utf16ToUtf8(test.utf16), test.utf8);
    }
}

TEST(Utf, RefusesTextThatIsNotValidUtf8)
{
    // Each entry breaks one rule of UTF-8. "\xC3" "A" is split so that the A is a letter of its
    // own and not a third hex digit.
    for (const std::string& bad : {
             std::string("\x80"),              // a continuation byte alone
             std::string("\xC3"),              // cut short
             std::string("\xE6\x97"),          // cut short
             std::string("\xC3" "A"),          // no continuation
             std::string("\xC0\xAF"),          // overlong
             std::string("\xE0\x80\xAF"),      // overlong
             std::string("\xED\xA0\x80"),      // an encoded surrogate
             std::string("\xF4\x90\x80\x80"),  // above U+10FFFF
             std::string("\xF8\x88\x80\x80\x80"),
         }) {
        SCOPED_TRACE(testing::PrintToString(bad));
        // The valid "ok " in front shows that the whole text is refused: returning the part before
        // the bad bytes would fail here.
        EXPECT_EQ(diag::Utf8ToUtf16("ok " + bad), std::nullopt);
    }
}

TEST(Utf, RefusesUnpairedSurrogates)
{
    // The last entry has both halves of a pair in the wrong order, which is no pair either.
    for (const std::u16string& bad : {std::u16string(1, u'\xD800'), std::u16string(1, u'\xDC00'),
                                     std::u16string{u'\xD800', u'a'}, std::u16string{u'\xDC00', u'\xD800'}}) {
        EXPECT_EQ(diag::Utf16ToUtf8(u"ok " + bad), std::nullopt);
    }
}

// UTF-16 units on Windows, one unit per code point where wchar_t has 32 bits (the native builds).
TEST(Utf, WideFormsMatch)
{
    EXPECT_EQ(diag::Utf8ToWide("\xD0\x98\xE6\x97\xA5\xF0\x9F\x98\x80"), std::wstring(L"\u0418\u65E5\U0001F600"));
    EXPECT_EQ(diag::WideToUtf8(L"\u0418\u65E5\U0001F600"), std::string("\xD0\x98\xE6\x97\xA5\xF0\x9F\x98\x80"));
    EXPECT_EQ(diag::WideToUtf8(std::wstring(1, L'\xDC00')), std::nullopt);
    EXPECT_EQ(diag::Utf8ToWide("\xC0\xAF"), std::nullopt);
    // A 16-bit wchar_t cannot hold these values: 0x110000 would be cut to 0, which is a valid
    // unit.
    if constexpr (sizeof(wchar_t) == 4) {
        EXPECT_EQ(diag::WideToUtf8(std::wstring(1, static_cast<wchar_t>(0x110000))), std::nullopt);
        // Where wchar_t is signed this is a negative number, which a check against the upper limit
        // alone would let through.
        EXPECT_EQ(diag::WideToUtf8(std::wstring(1, static_cast<wchar_t>(-1))), std::nullopt);
    }
}

}  // namespace
