/*
 * Splits console text into its parts without running anything. One parser takes a whole typed line
 * and yields a name and at most one parameter; the other takes what follows the CGF word and
 * yields script, function and raw arguments. Both report malformed input in the result's error
 * text, so a caller has to look there before using the parts.
 */
#include "hostgame/ConsoleSyntax.h"

#include "hostbase/AsciiCase.h"

namespace hostgame {
namespace {

bool IsBlank(char a_c) noexcept { return a_c == ' ' || a_c == '\t'; }

std::string_view SkipBlanks(std::string_view a_text) noexcept
{
    std::size_t i = 0;
    while (i < a_text.size() && IsBlank(a_text[i])) {
        ++i;
    }
    return a_text.substr(i);
}

}  // namespace

bool EqualsIgnoringCase(std::string_view a_a, std::string_view a_b) noexcept
{
    return hostbase::EqualsIgnoringAsciiCase(a_a, a_b);
}

// For `foo  on now` the name is `foo` and the parameter `on`; the rest is dropped. A blank line
// gives an empty name and no parameter.
CommandLine ParseCommandLine(std::string_view a_line)
{
    CommandLine result;
    std::string_view rest = SkipBlanks(a_line);
    std::size_t nameEnd = 0;
    while (nameEnd < rest.size() && !IsBlank(rest[nameEnd])) {
        ++nameEnd;
    }
    result.name = rest.substr(0, nameEnd);
    rest = SkipBlanks(rest.substr(nameEnd));
    if (rest.empty()) {
        return result;
    }
    result.hasParameter = true;
    // Quotes let a parameter hold blanks and are not part of it, nor of its measured length.
    if (rest.front() == '"') {
        const std::size_t close = rest.find('"', 1);
        if (close == std::string_view::npos) {
            result.error = "the quoted parameter has no closing quote";
            return result;
        }
        result.parameter = rest.substr(1, close - 1);
    } else {
        std::size_t end = 0;
        while (end < rest.size() && !IsBlank(rest[end])) {
            ++end;
        }
        result.parameter = rest.substr(0, end);
    }
    if (result.parameter.size() > kMaxParameterLength) {
        result.error = "the parameter is longer than 255 bytes";
    }
    return result;
}

CgfCall ParseCgfArguments(std::string_view a_rest)
{
    CgfCall result;
    const std::string_view rest = SkipBlanks(a_rest);
    if (rest.empty() || rest.front() != '"') {
        result.error = "CGF expects \"Script.Function\" in double quotes";
        return result;
    }
    const std::size_t close = rest.find('"', 1);
    if (close == std::string_view::npos) {
        result.error = "CGF: the quoted name has no closing quote";
        return result;
    }
    const std::string_view quoted = rest.substr(1, close - 1);
    // The first dot splits: `A.B.C` gives script `A` and function `B.C`. A dot at either end would
    // leave one half empty.
    const std::size_t dot = quoted.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == quoted.size()) {
        result.error = "CGF expects \"Script.Function\", not \"" + std::string(quoted) + "\"";
        return result;
    }
    result.script = quoted.substr(0, dot);
    result.function = quoted.substr(dot + 1);
    std::string_view after = rest.substr(close + 1);
    // Just one separating blank goes; further ones stay in the arguments.
    if (!after.empty() && IsBlank(after.front())) {
        after.remove_prefix(1);
    }
    result.arguments = after;
    return result;
}

}  // namespace hostgame
