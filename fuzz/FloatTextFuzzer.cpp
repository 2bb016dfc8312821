// Display texts of any bytes through ExtractFloatFromString. The empty text comes back empty; any
// other text gives either "stof_exception" with one error line naming it, or, with no line, the
// "%f" text of its leading 32-bit float.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "starmap/FuelReadout.h"

namespace {

bool IsDigit(char a_c)
{
    return a_c >= '0' && a_c <= '9';
}

// "%f" of a finite value: an optional minus, digits, a point, exactly six digits.
bool IsFixedNotation(std::string_view a_text)
{
    if (!a_text.empty() && a_text.front() == '-') {
        a_text.remove_prefix(1);
    }
    const std::size_t point = a_text.find('.');
    if (point == 0 || point == std::string_view::npos || a_text.size() - point - 1 != 6) {
        return false;
    }
    for (std::size_t i = 0; i < a_text.size(); ++i) {
        if (i != point && !IsDigit(a_text[i])) {
            return false;
        }
    }
    // No leading zeros: "%f" writes a single 0 before the point for values below one.
    return !(point > 1 && a_text.front() == '0');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* a_data, std::size_t a_size)
{
    fuzzing::LogLines& log = fuzzing::LogLines::Install();
    const std::string input(reinterpret_cast<const char*>(a_data), a_size);

    const std::string result = kestrova::ExtractFloatFromString(input);
    const auto lines = log.Take();

    if (input.empty()) {
        fuzzing::Require(result.empty(), "the empty text gave a text", result);
        fuzzing::Require(lines.empty(), "the empty text was logged");
        return 0;
    }

    // The value the text stands for, read the way the conversion is defined.
    errno = 0;
    char* end = nullptr;
    const float value = std::strtof(input.c_str(), &end);
    const bool unreadable = end == input.c_str() || errno == ERANGE;

    if (result == "stof_exception") {
        fuzzing::Require(unreadable, "a readable number was refused", input);
        fuzzing::Require(lines.size() == 1 && lines[0].level == spdlog::level::err &&
                             lines[0].text == "ExtractFloatFromString   -->   std::stof exception thrown for srcString = " +
                                                  input,
                         "the refusal is not one error line naming the text");
        return 0;
    }
    fuzzing::Require(!unreadable, "an unreadable text gave a number", result);
    fuzzing::Require(lines.empty(), "a number was logged", lines.empty() ? "" : lines[0].text);

    if (std::isnan(value)) {
        fuzzing::Require(result == "nan" || result == "-nan", "not-a-number written otherwise", result);
        return 0;
    }
    if (std::isinf(value)) {
        fuzzing::Require(result == (value < 0 ? "-inf" : "inf"), "infinity written otherwise", result);
        return 0;
    }
    fuzzing::Require(IsFixedNotation(result), "not in fixed notation with six decimals", result);
    // Six decimals are exact to half a millionth; "%f" writes every digit before the point.
    const double written = std::strtod(result.c_str(), nullptr);
    const double wanted = static_cast<double>(value);
    fuzzing::Require(std::fabs(written - wanted) <= 5.000001e-7 + std::fabs(wanted) * 0x1p-52,
                     "the number text is another number", result);
    fuzzing::Require(std::signbit(written) == std::signbit(wanted) || wanted == 0.0, "the sign changed", result);
    return 0;
}
