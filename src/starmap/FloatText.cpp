// Display texts turned into number texts. No operating system here.

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <system_error>

#include "diag/Log.h"
#include "starmap/FuelReadout.h"
#include "starmap/detail/FixedNotation.h"

namespace kestrova {

namespace detail {

std::string FormatFixed(double a_value)
{
    // Every forwarded event formats two numbers: std::to_chars writes "%f"'s digits without the
    // C library's locale and its conversion locks, which cost more than the rest of the event.
    if (std::isfinite(a_value)) {
        // The widest double has 309 digits before the point: sign, digits, point, six decimals.
        std::array<char, 320> digits{};
        const auto [end, failure] = std::to_chars(digits.data(), digits.data() + digits.size(), a_value,
                                                  std::chars_format::fixed, 6);
        if (failure == std::errc{}) {
            return std::string(digits.data(), end);
        }
    }
    // The C library's own spelling of infinities and NaNs.
    const int length = std::snprintf(nullptr, 0, "%f", a_value);
    if (length <= 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, "%f", a_value);
    return text;
}

}  // namespace detail

namespace {

bool IsDigit(char a_c) noexcept { return a_c >= '0' && a_c <= '9'; }

// The white space that strtof skips in the "C" locale.
bool IsCSpace(char a_c) noexcept
{
    return a_c == ' ' || a_c == '\t' || a_c == '\n' || a_c == '\v' || a_c == '\f' || a_c == '\r';
}

// The fuel meter shows plain decimals ("75", "12.5 LY"). Those are read with std::from_chars,
// which gives strtof's correctly rounded float without the C library's conversion locks (the
// largest cost of a forwarded event). Nothing when the text takes any other form strtof knows
// (a plus sign, an exponent, hexadecimal, infinity, NaN), when the value could leave the normal
// float range, or when the locale's decimal point is not '.': strtof decides those.
std::optional<float> ReadPlainDecimal(const std::string& a_text) noexcept
{
    const char* const text = a_text.c_str();
    std::size_t at = 0;
    while (IsCSpace(text[at])) {
        ++at;
    }
    const std::size_t start = at;
    if (text[at] == '-') {
        ++at;
    }
    std::size_t wholeDigits = 0;
    bool nonzero = false;
    for (; IsDigit(text[at]); ++at, ++wholeDigits) {
        nonzero = nonzero || text[at] != '0';
    }
    std::size_t fractionDigits = 0;
    if (text[at] == '.') {
        for (++at; IsDigit(text[at]); ++at, ++fractionDigits) {
            nonzero = nonzero || text[at] != '0';
        }
    }
    const char next = text[at];
    // Below 10^38 nothing overflows; an exponent, a hexadecimal prefix or a NUL inside the text
    // (strtof stops there, from_chars does not look) are strtof's.
    if (wholeDigits + fractionDigits == 0 || wholeDigits > 38 || next == 'e' || next == 'E' ||
        next == 'x' || next == 'X' || next == 'p' || next == 'P' ||
        (next == '\0' && at != a_text.size())) {
        return std::nullopt;
    }
    const lconv* const locale = std::localeconv();
    if (locale == nullptr || locale->decimal_point == nullptr ||
        std::strcmp(locale->decimal_point, ".") != 0) {
        return std::nullopt;
    }
    float value = 0.0F;
    const auto [stop, failure] = std::from_chars(text + start, text + at, value);
    // Values that strtof may report as a range error (below the normal range) stay strtof's.
    if (failure != std::errc{} || stop != text + at ||
        (nonzero && !(std::fabs(value) >= std::numeric_limits<float>::min()))) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::string ExtractFloatFromString(std::string a_srcString) noexcept
{
    if (a_srcString.empty()) {
        return {};
    }
    try {
        if (const std::optional<float> plain = ReadPlainDecimal(a_srcString)) {
            return detail::FormatFixed(static_cast<double>(*plain));
        }
        const char* const begin = a_srcString.c_str();
        char* end = nullptr;
        errno = 0;
        const float value = std::strtof(begin, &end);
        // Nothing converted, or a range error (beyond the float range either way).
        if (end == begin || errno == ERANGE) {
            diag::Error("ExtractFloatFromString   -->   std::stof exception thrown for srcString = {}",
                        a_srcString);
            return "stof_exception";
        }
        return detail::FormatFixed(static_cast<double>(value));
    } catch (...) {
        // Only an allocation can fail here; the marker fits without one.
        diag::Error("ExtractFloatFromString   -->   std::stof exception thrown for srcString = {}",
                    a_srcString);
        return "stof_exception";
    }
}

}  // namespace kestrova
