#pragma once
// The game version: four 16-bit parts, major.minor.patch.build. Needs no operating system.

#include <array>
#include <charconv>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace REL {

class Version {
public:
    constexpr Version() noexcept = default;
    constexpr Version(std::uint16_t a_major, std::uint16_t a_minor, std::uint16_t a_patch,
                      std::uint16_t a_build) noexcept
        : m_parts{a_major, a_minor, a_patch, a_build}
    {
    }

    constexpr std::uint16_t major() const noexcept { return m_parts[0]; }
    constexpr std::uint16_t minor() const noexcept { return m_parts[1]; }
    constexpr std::uint16_t patch() const noexcept { return m_parts[2]; }
    constexpr std::uint16_t build() const noexcept { return m_parts[3]; }
    // a_index 0 to 3: major, minor, patch, build.
    constexpr std::uint16_t operator[](std::size_t a_index) const noexcept { return m_parts[a_index]; }

    // Each part in decimal, joined by a_separator: "." in messages (1.9.67.0), "-" in file and
    // mapping names (1-9-67-0).
    std::string string(std::string_view a_separator = ".") const
    {
        std::string text;
        for (std::size_t i = 0; i < m_parts.size(); ++i) {
            if (i != 0) {
                text += a_separator;
            }
            text += std::to_string(m_parts[i]);
        }
        return text;
    }

    friend constexpr bool operator==(const Version&, const Version&) noexcept = default;
    friend constexpr std::strong_ordering operator<=>(const Version&, const Version&) noexcept = default;

private:
    std::array<std::uint16_t, 4> m_parts{};
};

// The outcome of reading a product version text: a version, or why there is none.
struct ProductVersionReading {
    std::optional<Version> version;
    std::string error;  // empty when there is a version
};

// Reads a product version text such as "1.9.67.0": the text is split at "."; the first four
// pieces are decimal numbers (digits only, at most 4294967295) and each keeps its low 16 bits;
// parts with no piece stay 0; pieces after the fourth are not looked at. A piece among the first
// four that is not a number, or is larger than that, gives no version and an error naming it.
inline ProductVersionReading parse_product_version(std::string_view a_text)
{
    std::array<std::uint16_t, 4> parts{};
    std::size_t start = 0;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        const std::size_t dot = a_text.find('.', start);
        const std::string_view piece = a_text.substr(start, dot == std::string_view::npos ? a_text.npos : dot - start);
        std::uint32_t value = 0;
        const auto [end, status] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        const bool digits_only = !piece.empty() && end == piece.data() + piece.size() && piece.front() != '-' &&
                                 piece.front() != '+';
        if (status == std::errc::result_out_of_range) {
            return {std::nullopt, "the game's product version \"" + std::string(a_text) + "\" has a part out of range: \"" +
                                      std::string(piece) + "\""};
        }
        if (status != std::errc{} || !digits_only) {
            return {std::nullopt, "the game's product version \"" + std::string(a_text) +
                                      "\" has a part that is not a number: \"" + std::string(piece) + "\""};
        }
        parts[index] = static_cast<std::uint16_t>(value & 0xFFFF);
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    return {Version(parts[0], parts[1], parts[2], parts[3]), {}};
}

}  // namespace REL
