#pragma once
// The text work of the fuel request command: taking the parameter out of the game's parsed block,
// the keyword comparison and the address texts of the log. No operating system here.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "RE/Script.h"

namespace kestrova::detail {

// The longest parameter text the command holds. Longer texts are cut to this many bytes: such a
// text can never be a keyword, and the reply (-1) stays what the game's own length would give.
inline constexpr std::size_t kRequestParameterCapacity = 150;

struct RequestParameter {
    std::string text;            // at most kRequestParameterCapacity bytes, any byte values
    std::size_t declaredLength;  // the length byte of the parsed block
    [[nodiscard]] bool WasCut() const noexcept { return declaredLength > text.size(); }
};

// The parameter text of a_parsed: the first min(length byte, 150) bytes from offset 8. Never reads
// the block past those bytes. A null a_parsed gives the empty text.
RequestParameter ReadRequestParameter(const RE::Script::ParsedParameters* a_parsed);

// A copy with A-Z turned into a-z and every other byte kept, as the C library's lower-casing does
// in the "C" locale (whatever locale the game has set).
std::string ToLowerAscii(std::string_view a_text);

// True when a_text, read as a NUL-terminated string, equals a_keyword: bytes after an embedded NUL
// are not compared, as the game's own comparison does.
bool EqualsAsCString(const std::string& a_text, const char* a_keyword) noexcept;

// a_value in hexadecimal, digits 0-9 and A-F, no prefix, no leading zeros ("0" for 0).
std::string ToUpperHex(std::uint64_t a_value);

// GetAddressAsHex with the module base given (0 when the module is not loaded): the empty text for
// an address of 0; "Starfield.exe + 0x<offset>" for an address above the base; the bare address
// otherwise. An address equal to the base is logged as an error first. An address below the base
// lies outside the module and is written bare, without an error line.
std::string GetAddressAsHex(std::uint64_t a_address, std::uint64_t a_moduleBase);

}  // namespace kestrova::detail
