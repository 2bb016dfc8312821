/*
 * Converts strictly between UTF-8 and UTF-16 or wide strings. Both directions go through code
 * points, and the size of the unit type decides at compile time whether surrogate pairs are used.
 * The first malformed sequence ends the conversion with nullopt, with no replacement character and
 * no partial result. Empty text gives an empty string, which is a success, and zero characters are
 * converted like any others.
 */
#include "diag/Utf.h"

#include <cstdint>

namespace diag {
namespace {

// Decodes UTF-8 into a string of UTF-16 units, or of whole code points where the unit has 32 bits
// (wchar_t outside Windows).
template <class Units>
std::optional<Units> Decode(std::string_view a_text)
{
    using Unit = typename Units::value_type;
    Units out;
    // Enough for the whole result, since no sequence yields more units than it has bytes: four
    // bytes become at most two units.
    out.reserve(a_text.size());
    std::size_t i = 0;
    while (i < a_text.size()) {
        const auto lead = static_cast<unsigned char>(a_text[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<Unit>(lead));
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t point = 0;
        // The lowest code point that needs this length, used below to refuse overlong forms.
        char32_t smallest = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            point = lead & 0x1F;
            smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            point = lead & 0x0F;
            smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            point = lead & 0x07;
            smallest = 0x10000;
        } else {
            return std::nullopt;  // a continuation byte without a lead, or 0xF8 and above
        }
        // Written as a subtraction because i is below the size here, so it cannot wrap. It also
        // keeps the loop below from reading past the end.
        if (a_text.size() - i < length) {
            return std::nullopt;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(a_text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            point = (point << 6) | (next & 0x3F);
        }
        // The bit patterns alone allow too much: C0 80 would decode to 0, which belongs in one
        // byte, and ED A0 80 to the surrogate U+D800.
        if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            return std::nullopt;
        }
        if constexpr (sizeof(Unit) >= 4) {
            out.push_back(static_cast<Unit>(point));
        } else if (point >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper ten bits 0x3D give D83D and lower ten bits 0x200
            // give DE00.
            point -= 0x10000;
            out.push_back(static_cast<Unit>(0xD800 + (point >> 10)));
            out.push_back(static_cast<Unit>(0xDC00 + (point & 0x3FF)));
        } else {
            out.push_back(static_cast<Unit>(point));
        }
        i += length;
    }
    return out;
}

// Appends one code point, below U+110000 and no surrogate, as UTF-8.
void AppendUtf8(std::string& a_out, char32_t a_point)
{
    // The lead byte's high bits tell the length, and each later byte carries six bits: U+20AC
    // becomes E2 82 AC.
    if (a_point < 0x80) {
        a_out.push_back(static_cast<char>(a_point));
    } else if (a_point < 0x800) {
        a_out.push_back(static_cast<char>(0xC0 | (a_point >> 6)));
        a_out.push_back(static_cast<char>(0x80 | (a_point & 0x3F)));
    } else if (a_point < 0x10000) {
        a_out.push_back(static_cast<char>(0xE0 | (a_point >> 12)));
        a_out.push_back(static_cast<char>(0x80 | ((a_point >> 6) & 0x3F)));
        a_out.push_back(static_cast<char>(0x80 | (a_point & 0x3F)));
    } else {
        a_out.push_back(static_cast<char>(0xF0 | (a_point >> 18)));
        a_out.push_back(static_cast<char>(0x80 | ((a_point >> 12) & 0x3F)));
        a_out.push_back(static_cast<char>(0x80 | ((a_point >> 6) & 0x3F)));
        a_out.push_back(static_cast<char>(0x80 | (a_point & 0x3F)));
    }
}

// Encodes UTF-16 units, or whole code points where the unit has 32 bits, as UTF-8.
template <class Unit>
std::optional<std::string> Encode(std::basic_string_view<Unit> a_text)
{
    std::string out;
    // Only a starting size; text beyond ASCII needs more bytes than units and makes the string
    // grow.
    out.reserve(a_text.size());
    for (std::size_t i = 0; i < a_text.size(); ++i) {
        auto point = static_cast<char32_t>(a_text[i]);
        if constexpr (sizeof(Unit) < 4) {
            if (point >= 0xD800 && point <= 0xDBFF) {
                // At the end of the text the 0 fails the range test below, so a trailing high
                // surrogate is refused.
                const char32_t low = i + 1 < a_text.size() ? static_cast<char32_t>(a_text[i + 1]) : 0;
                if (low < 0xDC00 || low > 0xDFFF) {
                    return std::nullopt;
                }
                // The reverse of the split in Decode: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                // U+1F600. The extra increment skips the low half.
                point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            return std::nullopt;  // an unpaired surrogate, or no code point at all
        }
        AppendUtf8(out, point);
    }
    return out;
}

}  // namespace

std::optional<std::u16string> Utf8ToUtf16(std::string_view a_text)
{
    return Decode<std::u16string>(a_text);
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view a_text)
{
    return Encode(a_text);
}

#if defined(_WIN32)
// Decode and Encode choose by unit size, so a wider wchar_t would silently turn pairs into single
// units.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "the system's wide strings are UTF-16");
#endif

std::optional<std::wstring> Utf8ToWide(std::string_view a_text)
{
    return Decode<std::wstring>(a_text);
}

std::optional<std::string> WideToUtf8(std::wstring_view a_text)
{
    return Encode(a_text);
}

}  // namespace diag
