#pragma once
// The plug-in's one UTF-8/UTF-16 converter. Text inside the plug-in is UTF-8; the system's wide
// calls take UTF-16. Strict both ways: a text that is not valid in its encoding gives nothing,
// never a stand-in character, so a path is either named exactly or not at all. Needs no operating
// system.

#include <optional>
#include <string>
#include <string_view>

namespace diag {

// UTF-8 to UTF-16. Nothing for overlong forms, encoded surrogates, code points above U+10FFFF,
// stray continuation bytes or a sequence cut short. May throw std::bad_alloc.
[[nodiscard]] std::optional<std::u16string> Utf8ToUtf16(std::string_view a_text);

// UTF-16 to UTF-8. Nothing for an unpaired surrogate. May throw std::bad_alloc.
[[nodiscard]] std::optional<std::string> Utf16ToUtf8(std::u16string_view a_text);

// The same for the system's wide strings: UTF-16 on Windows; where wchar_t holds a whole code
// point (the native test builds), one unit per code point.
[[nodiscard]] std::optional<std::wstring> Utf8ToWide(std::string_view a_text);
[[nodiscard]] std::optional<std::string> WideToUtf8(std::wstring_view a_text);

}  // namespace diag
