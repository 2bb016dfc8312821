// Display texts turned into number texts. No operating system here.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "diag/Log.h"
#include "starmap/FuelReadout.h"
#include "starmap/detail/FixedNotation.h"

namespace kestrova {

namespace detail {

std::string FormatFixed(double a_value)
{
    // The widest double takes over 300 digits in fixed notation: measure first.
    const int length = std::snprintf(nullptr, 0, "%f", a_value);
    if (length <= 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, "%f", a_value);
    return text;
}

}  // namespace detail

std::string ExtractFloatFromString(std::string a_srcString) noexcept
{
    if (a_srcString.empty()) {
        return {};
    }
    try {
        const char* const begin = a_srcString.c_str();
        char* end = nullptr;
        errno = 0;
        const float value = std::strtof(begin, &end);
        // Nothing converted, or a range error (beyond the float range either way).
        if (end == begin || errno == ERANGE) {
            diag::error("ExtractFloatFromString   -->   std::stof exception thrown for srcString = {}",
                        a_srcString);
            return "stof_exception";
        }
        return detail::FormatFixed(static_cast<double>(value));
    } catch (...) {
        // Only an allocation can fail here; the marker fits without one.
        diag::error("ExtractFloatFromString   -->   std::stof exception thrown for srcString = {}",
                    a_srcString);
        return "stof_exception";
    }
}

}  // namespace kestrova
