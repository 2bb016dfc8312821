#pragma once
// The values a stand-in menu movie holds for its variables, and their text forms in scenarios.
// Needs no operating system.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hostgame {

// The kinds of movie variable a scenario can set, one per kind the plug-in's reader handles.
enum class VariableKind {
    kString,      // "string": plain string, characters owned by the movie variable
    kManaged,     // "managed": movie-managed string, handed out as a counted reference
    kWideString,  // "wstring": 16-bit characters (the text is UTF-8 in scenarios)
    kBoolean,     // "bool": true or false
    kInt,         // "int": signed 32-bit
    kUInt,        // "uint": unsigned 32-bit
    kNumber,      // "number": 64-bit floating point
    kObject,      // "object": an ActionScript object; the text is ignored
    kUndefined,   // "undefined": the variable exists and holds nothing; the text is ignored
};

// A variable's value as the movie keeps it.
struct MovieVariable {
    VariableKind kind{VariableKind::kUndefined};
    std::string text;          // kString, kManaged (bytes as given), kWideString (UTF-8)
    bool boolean{false};       // kBoolean
    std::int32_t int32{0};     // kInt
    std::uint32_t uint32{0};   // kUInt
    double number{0.0};        // kNumber

    static MovieVariable String(std::string_view a_text);
    static MovieVariable Managed(std::string_view a_text);
    static MovieVariable WideString(std::string_view a_utf8);
    static MovieVariable Boolean(bool a_value);
    static MovieVariable Int(std::int32_t a_value);
    static MovieVariable UInt(std::uint32_t a_value);
    static MovieVariable Number(double a_value);
    static MovieVariable Object();
    static MovieVariable Undefined();
};

// The kind named by a scenario word ("string", "managed", "wstring", "bool", "int", "uint",
// "number", "object", "undefined"; exact, lower case), or nothing for any other word.
std::optional<VariableKind> ParseVariableKind(std::string_view a_word) noexcept;

// The scenario word of a kind.
std::string_view VariableKindName(VariableKind a_kind) noexcept;

// Either a value or the reason a_text is not one.
struct ParsedVariable {
    std::optional<MovieVariable> value;
    std::string error;  // set when value is empty, e.g. "bool takes true or false, not \"yes\""
};

// Reads a scenario value of a_kind from a_text, taken verbatim: string kinds keep every byte;
// bool takes exactly true or false; int and uint take decimal digits with an optional leading
// minus (int only), within their 32-bit range; number takes a decimal or exponent form ("2.5",
// "-1e3", "inf" and "nan" are refused). A wstring text must be valid UTF-8.
ParsedVariable ParseVariableValue(VariableKind a_kind, std::string_view a_text);

// UTF-8 to UTF-16 code units; nothing when a_utf8 is not valid UTF-8 (overlong forms, surrogates
// and values above U+10FFFF included).
std::optional<std::u16string> Utf8ToUtf16(std::string_view a_utf8);

}  // namespace hostgame
