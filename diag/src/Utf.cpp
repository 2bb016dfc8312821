#include "diag/Utf.h"

#include <cstdint>

namespace diag {
namespace {

// Decodes UTF-8 into any string of 16-bit units.
template <class Units>
std::optional<Units> Decode(std::string_view a_text)
{
    using Unit = typename Units::value_type;
    Units out;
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
        if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            return std::nullopt;
        }
        if (point >= 0x10000) {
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

template <class Unit>
std::optional<std::string> Encode(std::basic_string_view<Unit> a_text)
{
    std::string out;
    out.reserve(a_text.size());
    for (std::size_t i = 0; i < a_text.size(); ++i) {
        char32_t point = static_cast<std::uint16_t>(a_text[i]);
        if (point >= 0xD800 && point <= 0xDBFF) {
            if (i + 1 == a_text.size()) {
                return std::nullopt;
            }
            const char32_t low = static_cast<std::uint16_t>(a_text[i + 1]);
            if (low < 0xDC00 || low > 0xDFFF) {
                return std::nullopt;
            }
            point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        } else if (point >= 0xDC00 && point <= 0xDFFF) {
            return std::nullopt;
        }
        if (point < 0x80) {
            out.push_back(static_cast<char>(point));
        } else if (point < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (point >> 6)));
            out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else if (point < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (point >> 12)));
            out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (point >> 18)));
            out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        }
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
static_assert(sizeof(wchar_t) == sizeof(char16_t), "the system's wide strings are UTF-16");

std::optional<std::wstring> Utf8ToWide(std::string_view a_text)
{
    return Decode<std::wstring>(a_text);
}

std::optional<std::string> WideToUtf8(std::wstring_view a_text)
{
    return Encode(a_text);
}
#endif

}  // namespace diag
