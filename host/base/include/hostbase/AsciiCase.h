#pragma once
// Names compared as the game's console and Papyrus compare them: the letters A to Z without their
// case, every other byte as it is. System-free.

#include <cstddef>
#include <string_view>

namespace hostbase {

// a_c with A to Z made a to z.
[[nodiscard]] constexpr char LowerAscii(char a_c) noexcept
{
    return (a_c >= 'A' && a_c <= 'Z') ? static_cast<char>(a_c - 'A' + 'a') : a_c;
}

// Whether a_a and a_b are equal but for the case of the letters A to Z.
[[nodiscard]] constexpr bool EqualsIgnoringAsciiCase(std::string_view a_a, std::string_view a_b) noexcept
{
    if (a_a.size() != a_b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a_a.size(); ++i) {
        if (LowerAscii(a_a[i]) != LowerAscii(a_b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace hostbase
