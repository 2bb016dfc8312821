/*
 * Builds typed movie variables, either directly through the factories or from a kind word and a
 * text. ParseVariableKind looks the word up in a table, and ParseVariableValue checks the text
 * against that kind before it calls the matching factory. Text that does not fit comes back as an
 * error message without a variable, not as an exception.
 */
#include "hostgame/MovieVariable.h"

#include <array>
#include <charconv>
#include <cmath>
#include <utility>

#include "diag/Utf.h"

namespace hostgame {
namespace {

// Read in both directions, so a name and a kind may each appear only once. The count must match
// the entries: a spare element would have an empty name and match an empty word.
constexpr std::array<std::pair<std::string_view, VariableKind>, 9> kKindNames{{
    {"string", VariableKind::kString},
    {"managed", VariableKind::kManaged},
    {"wstring", VariableKind::kWideString},
    {"bool", VariableKind::kBoolean},
    {"int", VariableKind::kInt},
    {"uint", VariableKind::kUInt},
    {"number", VariableKind::kNumber},
    {"object", VariableKind::kObject},
    {"undefined", VariableKind::kUndefined},
}};

ParsedVariable Refuse(std::string a_error)
{
    return ParsedVariable{std::nullopt, std::move(a_error)};
}

std::string Quoted(std::string_view a_text) { return "\"" + std::string(a_text) + "\""; }

// Accepts the text only if the number uses all of it: "42" is read, while "42x", " 42" and "+42"
// are refused, as from_chars skips no blanks and takes no plus sign. A value too large for Integer
// is refused, not wrapped.
template <class Integer>
std::optional<Integer> ReadWholeInteger(std::string_view a_text)
{
    Integer value{};
    const char* end = a_text.data() + a_text.size();
    const auto [stop, failure] = std::from_chars(a_text.data(), end, value, 10);
    if (a_text.empty() || failure != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return value;
}

// A variable of a_kind with every field at its default.
MovieVariable OfKind(VariableKind a_kind)
{
    MovieVariable variable;
    variable.kind = a_kind;
    return variable;
}

// A variable of a_kind whose one field Field holds a_value.
template <auto Field, class Value>
MovieVariable Holding(VariableKind a_kind, const Value& a_value)
{
    MovieVariable variable = OfKind(a_kind);
    // For the text kinds this copies the characters, so the variable does not depend on the
    // caller's buffer.
    variable.*Field = a_value;
    return variable;
}

}  // namespace

MovieVariable MovieVariable::String(std::string_view a_text)
{
    return Holding<&MovieVariable::text>(VariableKind::kString, a_text);
}

MovieVariable MovieVariable::Managed(std::string_view a_text)
{
    return Holding<&MovieVariable::text>(VariableKind::kManaged, a_text);
}

MovieVariable MovieVariable::WideString(std::string_view a_utf8)
{
    // Keeps the UTF-8 as given and does not check it; ParseVariableValue does so before calling.
    return Holding<&MovieVariable::text>(VariableKind::kWideString, a_utf8);
}

MovieVariable MovieVariable::Boolean(bool a_value)
{
    return Holding<&MovieVariable::boolean>(VariableKind::kBoolean, a_value);
}

MovieVariable MovieVariable::Int(std::int32_t a_value)
{
    return Holding<&MovieVariable::int32>(VariableKind::kInt, a_value);
}

MovieVariable MovieVariable::UInt(std::uint32_t a_value)
{
    return Holding<&MovieVariable::uint32>(VariableKind::kUInt, a_value);
}

MovieVariable MovieVariable::Number(double a_value)
{
    return Holding<&MovieVariable::number>(VariableKind::kNumber, a_value);
}

MovieVariable MovieVariable::Object() { return OfKind(VariableKind::kObject); }

MovieVariable MovieVariable::Undefined() { return OfKind(VariableKind::kUndefined); }

std::optional<VariableKind> ParseVariableKind(std::string_view a_word) noexcept
{
    for (const auto& [name, kind] : kKindNames) {
        // An exact match: "Int" names no kind.
        if (name == a_word) {
            return kind;
        }
    }
    return std::nullopt;
}

std::string_view VariableKindName(VariableKind a_kind) noexcept
{
    for (const auto& [name, kind] : kKindNames) {
        if (kind == a_kind) {
            return name;
        }
    }
    // Reached only for a value that is not in the table.
    return "?";
}

ParsedVariable ParseVariableValue(VariableKind a_kind, std::string_view a_text)
{
    switch (a_kind) {
    case VariableKind::kString:
        return {MovieVariable::String(a_text), {}};
    case VariableKind::kManaged:
        return {MovieVariable::Managed(a_text), {}};
    case VariableKind::kWideString:
        // The conversion serves only as a test; its result is dropped and the variable keeps the
        // UTF-8 text.
        if (!Utf8ToUtf16(a_text)) {
            return Refuse("wstring takes UTF-8 text, and " + Quoted(a_text) + " is not");
        }
        return {MovieVariable::WideString(a_text), {}};
    case VariableKind::kBoolean:
        if (a_text == "true" || a_text == "false") {
            return {MovieVariable::Boolean(a_text == "true"), {}};
        }
        return Refuse("bool takes true or false, not " + Quoted(a_text));
    case VariableKind::kInt:
        // 2147483647 is the largest value taken; 2147483648 is refused.
        if (const auto value = ReadWholeInteger<std::int32_t>(a_text)) {
            return {MovieVariable::Int(*value), {}};
        }
        return Refuse("int takes a signed 32-bit decimal number, not " + Quoted(a_text));
    case VariableKind::kUInt:
        // "-1" is refused, as from_chars reads a minus sign only for signed types.
        if (const auto value = ReadWholeInteger<std::uint32_t>(a_text)) {
            return {MovieVariable::UInt(*value), {}};
        }
        return Refuse("uint takes an unsigned 32-bit decimal number, not " + Quoted(a_text));
    case VariableKind::kNumber: {
        double value = 0.0;
        const char* end = a_text.data() + a_text.size();
        const auto [stop, failure] = std::from_chars(a_text.data(), end, value);
        // from_chars also reads "inf" and "nan" successfully, so the isfinite test is what refuses
        // them. "1e3" passes as 1000.
        if (a_text.empty() || failure != std::errc{} || stop != end || !std::isfinite(value)) {
            return Refuse("number takes a finite decimal number, not " + Quoted(a_text));
        }
        return {MovieVariable::Number(value), {}};
    }
    // This kind and the next carry no value, so a_text is ignored, whatever it holds.
    case VariableKind::kObject:
        return {MovieVariable::Object(), {}};
    case VariableKind::kUndefined:
        return {MovieVariable::Undefined(), {}};
    }
    return Refuse("unknown kind");
}

std::optional<std::u16string> Utf8ToUtf16(std::string_view a_utf8)
{
    // The plug-in's own converter: both sides of the boundary read UTF-8 the same strict way.
    return diag::Utf8ToUtf16(a_utf8);
}

}  // namespace hostgame
