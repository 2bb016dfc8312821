#pragma once
// A receiver script's global functions, read from its Papyrus source, and the check of CGF calls
// against them. Needs no operating system.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hostreceiver {

// One parameter of a declared function.
struct DeclaredParameter {
    std::string type;  // as written: "Float", "int", "Float[]", "MyScript"
    std::string name;  // empty when the declaration names none
    bool hasDefault = false;
};

// One function the script declares.
struct DeclaredFunction {
    std::string name;
    std::vector<DeclaredParameter> parameters;  // in order
    std::size_t requiredCount = 0;              // parameters without a default value
    bool global = false;
    bool native = false;
    std::size_t line = 0;            // where the declaration begins (1-based)
};

struct ReceiverScript {
    std::string scriptName;  // from the ScriptName line; empty when the source has none
    std::size_t scriptNameLine = 0;
    std::vector<DeclaredFunction> functions;

    // The function of that name (Papyrus names ignore case), or null.
    [[nodiscard]] const DeclaredFunction* Find(std::string_view a_name) const noexcept;
};

struct ParsedReceiver {
    std::optional<ReceiverScript> script;
    std::string error;       // set when script is empty
    std::size_t line = 0;    // the line of the error
};

// Reads the declarations of a Papyrus source: "ScriptName X ...", and every
// "[ReturnType] Function Name(Type a, Type b = 1) [Global] [Native] ..." (keywords in any case;
// ";" line comments, ";/ ... /;" block comments and "{ ... }" documentation comments skipped,
// strings respected, "\" at a line end continues the line; a UTF-8 byte-order mark at the start is
// skipped). Function and event bodies are skipped up to their EndFunction or EndEvent.
// Refused, with the line and what was expected there: an empty script, a first statement other
// than ScriptName, a second ScriptName, a declaration without its parameter list, an unclosed
// comment, string or parenthesis, a Function or Event without its End line (reported at the
// declaration), an End line without its declaration, and a script with no Global function.
ParsedReceiver ParseReceiverScript(std::string_view a_source);

// The arguments of a CGF call: words separated by blanks; a double-quoted text (with backslash
// escapes) is one argument.
std::vector<std::string_view> SplitPapyrusArguments(std::string_view a_arguments);

// Whether a CGF argument is a word a Float parameter takes: a decimal number, as Kestrova writes
// its readings ("75.000000", "-1"): an optional sign, digits with an optional decimal point (at
// least one digit), and an optional exponent ("1e3"). Not "inf", "nan", hexadecimal, quoted text,
// or a number with anything after it ("12.5LY").
bool IsFloatWord(std::string_view a_word) noexcept;

// What Kestrova sends in place of a reading whose fuel text holds no number: the scenario's doing,
// never the receiver's.
inline constexpr std::string_view kNoNumber = "stof_exception";

// Checks one CGF call against the script. Nothing when the call fits; otherwise the reason,
// naming the function, e.g. "OnCancel takes 2 arguments, the call passes 1"; a function the script
// does not declare gets the nearest Global one ("...; did you mean OnCancel?") that misspells no
// function Kestrova calls, and a function Kestrova calls that a declaration misspells names that
// declaration ("...: OnCancle (line 7) misspells it"). An argument for a Float parameter must be a
// word IsFloatWord takes, or kNoNumber ("S.F: argument 1 "12.5LY" is not a Float", each such
// argument named); the arguments of other types are not looked at.
std::optional<std::string> CheckCall(const ReceiverScript& a_script, std::string_view a_calledScript,
                                     std::string_view a_function, std::string_view a_arguments);

// The line of a_script to fix for a call CheckCall refuses: the called function's declaration (or
// the one that misspells it), or the ScriptName line when the call names another script or a
// function the script lacks.
std::size_t CallLine(const ReceiverScript& a_script, std::string_view a_calledScript, std::string_view a_function);

// The arguments of a CGF call (from 0) that are kNoNumber.
std::vector<std::size_t> NoNumberArguments(std::string_view a_arguments);

}  // namespace hostreceiver
