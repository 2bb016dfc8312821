#pragma once
// How the game's console reads a line: the command name, its one parameter, and the CGF form.
// Needs no operating system.

#include <cstddef>
#include <string>
#include <string_view>

namespace hostgame {

// The longest parameter text the parsed parameter block holds.
inline constexpr std::size_t kMaxParameterLength = 255;

// One console line split into the command name and its parameter.
struct CommandLine {
    std::string_view name;        // the first word; empty for a blank line
    std::string_view parameter;   // the next word, or the text between a pair of double quotes
    bool hasParameter = false;    // false when nothing follows the name
    std::string error;            // set when the line cannot be run (the parameter is cut short)
};

// Blanks are spaces and tabs. The parameter is the word after the name, or, when that begins
// with a double quote, everything up to the next double quote (blanks included, possibly empty).
// Errors: a quote that is never closed; a parameter longer than kMaxParameterLength. Text after
// the parameter is ignored, as the game's one-parameter commands do.
CommandLine ParseCommandLine(std::string_view a_line);

// The call a CGF line makes: `CGF "<script>.<function>" <arguments>`.
struct CgfCall {
    std::string_view script;
    std::string_view function;
    std::string_view arguments;  // after the one blank that follows the closing quote, verbatim
    std::string error;           // set when the line is not of that form
};

// Reads the part of a CGF line after the command name (a_rest begins with the blanks after it).
// Errors: no quoted name; a name without a full stop, or with an empty script or function.
CgfCall ParseCgfArguments(std::string_view a_rest);

// Whether a and b are equal ignoring the case of the letters A to Z, as the console compares
// command names.
bool EqualsIgnoringCase(std::string_view a_a, std::string_view a_b) noexcept;

}  // namespace hostgame
