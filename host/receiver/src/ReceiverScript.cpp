/*
 * Reads the source of a Papyrus receiver script just far enough to learn its name and its
 * functions, then checks a planned call against them. ParseReceiverScript has StripComments turn
 * the text into comment-free logical lines and feeds them to ReadScriptLine, which cuts each into
 * tokens and updates the script and the body still open. Parsing stops at the first refusal, which
 * carries the physical line to report, counted from 1. CheckCall says what is wrong with a call
 * and CallLine which line that concerns, so the two must test the same things in the same order.
 */
#include "hostreceiver/ReceiverScript.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "hostreceiver/NearestName.h"
#include "hostreceiver/ReceiverReference.h"

namespace hostreceiver {
namespace {

// Newline is left out because StripComments uses it to end a physical line. The carriage return is
// in, so with CR LF endings a backslash still comes last once the line is trimmed.
bool IsBlank(char a_c) noexcept { return a_c == ' ' || a_c == '\t' || a_c == '\r'; }

struct LogicalLine {
    std::string text;
    std::size_t line;  // of its first physical line
};

// On failure lines stays empty; an empty error is what lets ParseReceiverScript go on.
struct Stripped {
    std::vector<LogicalLine> lines;
    std::string error;
    std::size_t errorLine = 0;
};

// Gathers the logical lines: each physical line with the blanks at its end trimmed, joined to the
// next where it ends with a backslash.
class LineJoiner {
public:
    // Where a character of physical line a_line goes: a new logical line starts there unless one
    // is under way.
    void At(std::size_t a_line)
    {
        if (m_current.empty() && !m_continued) {
            m_start = a_line;
        }
    }

    void Append(std::string_view a_text) { m_current += a_text; }

    // The physical line ends.
    void EndLine()
    {
        // Trimming has to come before the backslash test: blanks after the backslash, or left in
        // front of a removed comment, then do not hide it.
        std::size_t end = m_current.size();
        while (end > 0 && IsBlank(m_current[end - 1])) {
            --end;
        }
        m_current.resize(end);
        if (!m_current.empty() && m_current.back() == '\\') {
            // The blank keeps the words of the two lines apart: "Float\" followed by "Function"
            // becomes "Float Function", not one word. The text stays in m_current for the next
            // line to add to.
            m_current.back() = ' ';
            m_continued = true;
            return;
        }
        m_continued = false;
        // A blank line is stored too, as empty text; it yields no tokens, so ReadScriptLine passes
        // over it.
        m_lines.push_back({std::move(m_current), m_start});
        // A moved-from string may hold anything, and At relies on m_current being empty to
        // recognise a new logical line.
        m_current.clear();
    }

    // The source ends: every logical line, a last one still continued included.
    std::vector<LogicalLine> Finish() &&
    {
        // The last physical line may have no newline after it, so it is ended here. If the source
        // does end with a newline, this only adds an empty entry.
        EndLine();
        // Still set only when the last line ended with a backslash; EndLine then kept the text
        // back, and it would be lost here.
        if (m_continued) {
            m_lines.push_back({std::move(m_current), m_start});
        }
        return std::move(m_lines);
    }

private:
    std::vector<LogicalLine> m_lines;
    std::string m_current;
    std::size_t m_start = 1;
    bool m_continued = false;
};

// The index of the closing quote of the string that opens at a_open, on the same line; nothing
// when the line ends first.
std::optional<std::size_t> StringClose(std::string_view a_source, std::size_t a_open)
{
    std::size_t end = a_open + 1;
    while (end < a_source.size() && a_source[end] != '"' && a_source[end] != '\n') {
        // A backslash takes the next character with it, so an escaped quote does not close the
        // string: in "a\"b" the closing quote is the one after b.
        end += (a_source[end] == '\\' && end + 1 < a_source.size()) ? 2 : 1;
    }
    if (end >= a_source.size() || a_source[end] != '"') {
        return std::nullopt;
    }
    return end;
}

// The index past the block comment that opens at a_open with a_opener and closes with a_closer,
// with the lines it spans added to a_line; nothing when it is not closed.
std::optional<std::size_t> BlockCommentEnd(std::string_view a_source, std::size_t a_open, std::string_view a_opener,
                                           std::string_view a_closer, std::size_t& a_line)
{
    // The search starts behind the opener so that the two cannot share a character: in ";/;" the
    // slash belongs to the opener, and the comment is still open.
    const std::size_t close = a_source.find(a_closer, a_open + a_opener.size());
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    // Keeps the numbers of later lines right. a_line changes only when the comment is closed, so
    // the error for an unclosed one names the line where it opens.
    a_line += static_cast<std::size_t>(std::count(a_source.begin() + a_open, a_source.begin() + close, '\n'));
    return close + a_closer.size();
}

// Removes comments (keeping strings intact) and joins continued lines.
Stripped StripComments(std::string_view a_source)
{
    Stripped result;
    LineJoiner joiner;
    std::size_t line = 1;
    const auto fail = [&](std::string a_error) {
        result.error = std::move(a_error);
        result.errorLine = line;
        return result;
    };
    // A block comment stands for one blank: ;/ ... /; and the { ... } documentation comment.
    const auto skipBlock = [&](std::size_t& a_i, std::string_view a_opener, std::string_view a_closer) {
        const auto end = BlockCommentEnd(a_source, a_i, a_opener, a_closer, line);
        if (end) {
            joiner.Append(" ");
            a_i = *end;
        }
        return end.has_value();
    };
    std::size_t i = 0;
    while (i < a_source.size()) {
        const char c = a_source[i];
        // Must run before the branches below append anything, since At judges by whether text has
        // been gathered yet.
        joiner.At(line);
        if (c == '\n') {
            joiner.EndLine();
            ++line;
            ++i;
        } else if (c == '"') {
            // A string: copied as it is, up to its closing quote on the same line.
            const auto close = StringClose(a_source, i);
            if (!close) {
                return fail("a string is not closed on its line");
            }
            // Both quotes are copied along, so Tokens can later tell a string from a word. A
            // semicolon or brace inside the string is never looked at as the start of a comment.
            joiner.Append(a_source.substr(i, *close - i + 1));
            i = *close + 1;
        } else if (c == ';' && i + 1 < a_source.size() && a_source[i + 1] == '/') {
            // This case is tested before the plain semicolon, which would otherwise take the
            // opener for a comment that ends with the line.
            if (!skipBlock(i, ";/", "/;")) {
                return fail("a ;/ block comment is not closed");
            }
        } else if (c == ';') {
            // Stops on the newline, not past it, so that the newline branch still ends the logical
            // line and counts it. On the last line find returns npos, which min brings back to the
            // end of the source.
            i = std::min(a_source.find('\n', i), a_source.size());
        } else if (c == '{') {
            if (!skipBlock(i, "{", "}")) {
                return fail("a { documentation comment is not closed");
            }
        } else {
            joiner.Append(std::string_view(&a_source[i], 1));
            ++i;
        }
    }
    result.lines = std::move(joiner).Finish();
    return result;
}

// Words, strings, and the punctuation that matters to a declaration: ( ) , =
std::vector<std::string_view> Tokens(std::string_view a_text)
{
    // The tokens are views into a_text and last only as long as it does, so whatever is kept must
    // be copied. "Float Function F(Int a = 1)" gives Float, Function, F, (, Int, a, =, 1 and ).
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    auto isPunctuation = [](char a_c) { return a_c == '(' || a_c == ')' || a_c == ',' || a_c == '='; };
    while (i < a_text.size()) {
        const char c = a_text[i];
        if (IsBlank(c)) {
            ++i;
        } else if (isPunctuation(c)) {
            tokens.push_back(a_text.substr(i, 1));
            ++i;
        } else if (c == '"') {
            std::size_t end = i + 1;
            while (end < a_text.size() && a_text[end] != '"') {
                end += (a_text[end] == '\\') ? 2 : 1;
            }
            // A backslash as the last character carries end one past the text, so it is brought
            // back here; an unclosed string takes the rest of the line.
            end = end < a_text.size() ? end + 1 : a_text.size();
            tokens.push_back(a_text.substr(i, end - i));
            i = end;
        } else {
            std::size_t end = i;
            // A quote ends a word as well, so a string becomes a token of its own even with no
            // blank before it.
            while (end < a_text.size() && !IsBlank(a_text[end]) && !isPunctuation(a_text[end]) &&
                   a_text[end] != '"') {
                ++end;
            }
            tokens.push_back(a_text.substr(i, end - i));
            i = end;
        }
    }
    return tokens;
}

enum class BodyKind { kFunction, kEvent };

// The body being passed over. Its line is that of the declaration, where a missing End line is
// reported.
struct OpenBody {
    BodyKind kind;
    std::string name;
    std::size_t line;

    [[nodiscard]] std::string What() const
    {
        return std::string(kind == BodyKind::kFunction ? "Function " : "Event ") + name;
    }
};

// A line that may stand only outside a function or event body.
bool StartsBlock(const std::vector<std::string_view>& a_tokens) noexcept
{
    // Needs at least one token; ReadScriptLine returns on an empty line before it gets here.
    // Meeting such a line inside a body is how a forgotten End line is noticed early.
    for (const std::string_view keyword : {"scriptname", "function", "event", "state", "endstate", "property",
                                           "endproperty", "group", "endgroup", "struct", "endstruct"}) {
        if (SameName(a_tokens[0], keyword)) {
            return true;
        }
    }
    // "Int Function Name(...)", "Auto State Name", "Int Property Name".
    return a_tokens.size() > 1 && (SameName(a_tokens[1], "function") || SameName(a_tokens[1], "state") ||
                                   SameName(a_tokens[1], "property"));
}

struct Declaration {
    DeclaredFunction function;
    std::string error;  // set when the declaration is malformed
};

// Reads "Function Name(Type a, Type b = 1) Global Native" from the keyword at a_keyword on.
Declaration ReadDeclaration(const std::vector<std::string_view>& a_tokens, std::size_t a_keyword,
                            std::string_view a_what)
{
    Declaration result;
    DeclaredFunction& function = result.function;
    if (a_keyword + 1 >= a_tokens.size()) {
        result.error = std::string(a_what) + " without a name";
        return result;
    }
    function.name = std::string(a_tokens[a_keyword + 1]);
    std::size_t i = a_keyword + 2;
    // The parenthesis must be the very next token after the name, so a function without parameters
    // still needs "()".
    if (i >= a_tokens.size() || a_tokens[i] != "(") {
        result.error = std::string(a_what) + " " + function.name + " has no parameter list";
        return result;
    }
    ++i;
    // Counts parentheses opened inside a parameter; a comma or closing parenthesis in there does
    // not end the parameter or the list.
    int depth = 0;
    // The parameter being read: its words before any "=" are its type and its name.
    std::optional<DeclaredParameter> parameter;
    std::size_t parameterWords = 0;
    bool closed = false;
    // Does nothing when no parameter has been begun, so "()" declares none. For "(Int a, Float b =
    // 1.0)" it runs twice and leaves two parameters with requiredCount 1, so a call may pass one
    // or two arguments.
    auto finishParameter = [&] {
        if (parameter) {
            function.requiredCount += parameter->hasDefault ? 0 : 1;
            function.parameters.push_back(std::move(*parameter));
        }
        // Moving out of an optional does not empty it; without the reset the next parameter would
        // be added to the old one.
        parameter.reset();
        parameterWords = 0;
    };
    for (; i < a_tokens.size(); ++i) {
        const std::string_view token = a_tokens[i];
        if (token == ")" && depth == 0) {
            finishParameter();
            closed = true;
            // The break skips the loop's own increment, so the closing parenthesis is stepped over
            // here and the flag loop starts at the word behind it.
            ++i;
            break;
        }
        if (token == "," && depth == 0) {
            finishParameter();
            continue;
        }
        if (!parameter) {
            parameter.emplace();
        }
        if (token == "(") {
            ++depth;
        } else if (token == ")") {
            --depth;
        } else if (token == "=" && depth == 0) {
            // From here to the next comma the tokens belong to the default value; only the fact
            // that there is one is kept.
            parameter->hasDefault = true;
        } else if (!parameter->hasDefault && depth == 0 && parameterWords < 2) {
            (parameterWords++ == 0 ? parameter->type : parameter->name) = std::string(token);
        }
    }
    if (!closed) {
        result.error = "the parameter list of " + function.name + " is not closed";
        return result;
    }
    // The flags may stand in either order, and other words behind the list are ignored.
    for (; i < a_tokens.size(); ++i) {
        function.global = function.global || SameName(a_tokens[i], "global");
        function.native = function.native || SameName(a_tokens[i], "native");
    }
    return result;
}

// Why a script is refused, and the line to mend.
struct Refusal {
    std::string error;
    std::size_t line;
};

// Reads one logical line into a_script: the ScriptName line, a declaration, or a statement of
// a_body, the function or event whose End line is still to come.
std::optional<Refusal> ReadScriptLine(ReceiverScript& a_script, std::optional<OpenBody>& a_body,
                                      const LogicalLine& a_logical)
{
    const std::vector<std::string_view> tokens = Tokens(a_logical.text);
    if (tokens.empty()) {
        return std::nullopt;
    }
    const bool isScriptName = SameName(tokens[0], "scriptname");
    // Zero stands for "no ScriptName line yet", which works because lines count from 1.
    if (a_script.scriptNameLine == 0 && !isScriptName) {
        return Refusal{"expected the ScriptName line first (\"ScriptName NAME\"), found \"" +
                           std::string(tokens[0]) + "\"",
                       a_logical.line};
    }
    // While a body is open, its statements are skipped unread. This has to come before the tests
    // below, which would take a line of the body for a declaration.
    if (a_body) {
        const std::string_view end = a_body->kind == BodyKind::kFunction ? "EndFunction" : "EndEvent";
        if (SameName(tokens[0], end)) {
            a_body.reset();
        } else if (StartsBlock(tokens) || SameName(tokens[0], "endfunction") || SameName(tokens[0], "endevent")) {
            return Refusal{a_body->What() + " has no " + std::string(end) + ": expected " + std::string(end) +
                               " before line " + std::to_string(a_logical.line),
                           a_body->line};
        }
        return std::nullopt;  // a statement of the body
    }
    if (isScriptName) {
        if (a_script.scriptNameLine != 0) {
            return Refusal{"a second ScriptName line (the first is line " +
                               std::to_string(a_script.scriptNameLine) + ")",
                           a_logical.line};
        }
        if (tokens.size() < 2) {
            return Refusal{"ScriptName without a name", a_logical.line};
        }
        a_script.scriptName = std::string(tokens[1]);
        a_script.scriptNameLine = a_logical.line;
        return std::nullopt;
    }
    // No body is open at this point, so an End line has nothing to close.
    if (SameName(tokens[0], "endfunction") || SameName(tokens[0], "endevent")) {
        return Refusal{std::string(tokens[0]) + " without a " +
                           (SameName(tokens[0], "endfunction") ? "Function" : "Event") + " before it",
                       a_logical.line};
    }
    // "Function" first, or after a return type; "Event" first.
    const bool isEvent = SameName(tokens[0], "event");
    std::size_t keyword = 0;
    if (isEvent || SameName(tokens[0], "function")) {
        keyword = 0;
    } else if (tokens.size() > 1 && SameName(tokens[1], "function")) {
        keyword = 1;
    } else {
        // Other lines, such as properties and states, are passed over. A State is not tracked, so
        // functions declared inside one join the same list as the rest.
        return std::nullopt;
    }
    Declaration declaration = ReadDeclaration(tokens, keyword, isEvent ? "Event" : "Function");
    if (!declaration.error.empty()) {
        return Refusal{std::move(declaration.error), a_logical.line};
    }
    declaration.function.line = a_logical.line;
    // A native function has no body and no End line; opening one would swallow the lines that
    // follow. The name is copied into the body before the declaration is moved away below.
    if (!declaration.function.native) {
        a_body = OpenBody{isEvent ? BodyKind::kEvent : BodyKind::kFunction, declaration.function.name,
                          a_logical.line};
    }
    // Events are followed only to find their EndEvent. They are not recorded, so Find does not
    // return them.
    if (!isEvent) {
        a_script.functions.push_back(std::move(declaration.function));
    }
    return std::nullopt;
}

}  // namespace

const DeclaredFunction* ReceiverScript::Find(std::string_view a_name) const noexcept
{
    // The first match in source order wins. The pointer goes into functions and is void once that
    // vector changes or the script is gone.
    for (const DeclaredFunction& function : functions) {
        if (SameName(function.name, a_name)) {
            return &function;
        }
    }
    return nullptr;
}

ParsedReceiver ParseReceiverScript(std::string_view a_source)
{
    ParsedReceiver parsed;
    auto refuse = [&parsed](std::string a_error, std::size_t a_line) {
        parsed.script.reset();
        parsed.error = std::move(a_error);
        parsed.line = a_line;
        return parsed;
    };
    // Editors on Windows may begin a UTF-8 file with a byte-order mark; the compiler skips it too.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // Left in place, the mark would stick to the first word, and the script would be refused for
    // not starting with ScriptName.
    if (a_source.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        a_source.remove_prefix(kByteOrderMark.size());
    }
    Stripped stripped = StripComments(a_source);
    if (!stripped.error.empty()) {
        return refuse(std::move(stripped.error), stripped.errorLine);
    }

    ReceiverScript script;
    // A reference, so it shows the value ReadScriptLine sets later; it must not be used once
    // script has been moved into the result.
    const std::size_t& scriptNameLine = script.scriptNameLine;
    std::optional<OpenBody> body;  // the function or event whose End line is still to come
    for (const LogicalLine& logical : stripped.lines) {
        if (std::optional<Refusal> refusal = ReadScriptLine(script, body, logical)) {
            return refuse(std::move(refusal->error), refusal->line);
        }
    }
    // Only a source without a single token gets here, since any other first word was refused in
    // the loop.
    if (scriptNameLine == 0) {
        return refuse("the script is empty: expected the ScriptName line (\"ScriptName NAME\")", 1);
    }
    // The loop notices a missing End line only when another block starts, so a body left open by
    // the last lines is caught here.
    if (body) {
        const std::string_view end = body->kind == BodyKind::kFunction ? "EndFunction" : "EndEvent";
        return refuse(body->What() + " has no " + std::string(end) + ": expected " + std::string(end) +
                          " before the end of the script",
                      body->line);
    }
    // One Global function is enough to accept the script; whether the function called is Global is
    // for CheckCall to decide.
    const bool anyGlobal = std::any_of(script.functions.begin(), script.functions.end(),
                                       [](const DeclaredFunction& a_function) { return a_function.global; });
    if (!anyGlobal) {
        return refuse("no Global function: expected at least one \"Function NAME(...) Global\", "
                      "the only kind CGF can call",
                      scriptNameLine);
    }
    parsed.script = std::move(script);
    return parsed;
}

bool IsFloatWord(std::string_view a_word) noexcept
{
    // Both lambdas move this one cursor, so the order of the calls below is the grammar: sign,
    // digits, point, digits, exponent.
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < a_word.size() && a_word[i] >= '0' && a_word[i] <= '9') {
            ++i;
        }
        return i - start;
    };
    const auto sign = [&] {
        if (i < a_word.size() && (a_word[i] == '-' || a_word[i] == '+')) {
            ++i;
        }
    };
    sign();
    std::size_t mantissa = digits();
    if (i < a_word.size() && a_word[i] == '.') {
        ++i;
        mantissa += digits();
    }
    // Digits on either side of the point will do: "5." and "-.5" pass, while "." and an empty word
    // do not.
    if (mantissa == 0) {
        return false;
    }
    if (i < a_word.size() && (a_word[i] == 'e' || a_word[i] == 'E')) {
        ++i;
        sign();
        // An exponent needs digits of its own: "1e-3" passes, "1e" does not.
        if (digits() == 0) {
            return false;
        }
    }
    // Anything left over refuses the word: "0x10" stops at the x, "1.5f" at the f.
    return i == a_word.size();
}

std::vector<std::string_view> SplitPapyrusArguments(std::string_view a_arguments)
{
    std::vector<std::string_view> arguments;
    std::size_t i = 0;
    while (i < a_arguments.size()) {
        if (IsBlank(a_arguments[i])) {
            ++i;
            continue;
        }
        // Blanks alone separate arguments, and a quote counts only at the start of one. The text 1
        // "a b" 2 gives three arguments, the second with its quotes kept; the views last as long
        // as a_arguments.
        std::size_t end = i;
        if (a_arguments[i] == '"') {
            ++end;
            while (end < a_arguments.size() && a_arguments[end] != '"') {
                end += (a_arguments[end] == '\\') ? 2 : 1;
            }
            end = end < a_arguments.size() ? end + 1 : a_arguments.size();
        } else {
            while (end < a_arguments.size() && !IsBlank(a_arguments[end])) {
                ++end;
            }
        }
        arguments.push_back(a_arguments.substr(i, end - i));
        i = end;
    }
    return arguments;
}

std::optional<std::string> CheckCall(const ReceiverScript& a_script, std::string_view a_calledScript,
                                     std::string_view a_function, std::string_view a_arguments)
{
    const std::string called = std::string(a_calledScript) + "." + std::string(a_function);
    // The tests run from the script down to the single argument, and the first that fails gives
    // the message; no value means the call fits.
    if (!a_script.scriptName.empty() && !SameName(a_script.scriptName, a_calledScript)) {
        return called + " is not a function of the receiver script " + a_script.scriptName;
    }
    const DeclaredFunction* function = a_script.Find(a_function);
    if (!function) {
        const std::vector<Misspelling> misspellings = Misspellings(a_script);
        for (const Misspelling& misspelling : misspellings) {
            // A declared name known to be a misspelling of the function called says more than a
            // guess at a near name, so it is looked for first.
            if (SameName(misspelling.meant->function, a_function)) {
                return called + " is not declared in the receiver script: " + misspelling.declared->name +
                       " (line " + std::to_string(misspelling.declared->line) + ") misspells it";
            }
        }
        // A misspelling is never offered as the name meant.
        std::vector<std::string_view> globals;
        for (const DeclaredFunction& declared : a_script.functions) {
            // Compared by address, not by name, so declared has to point into a_script.functions
            // itself.
            const bool misspelt = std::any_of(misspellings.begin(), misspellings.end(),
                                              [&](const Misspelling& a_m) { return a_m.declared == &declared; });
            if (declared.global && !misspelt) {
                globals.push_back(declared.name);
            }
        }
        const std::string hint = DidYouMean(a_function, globals);
        return called + " is not declared in the receiver script" + (hint.empty() ? "" : "; " + hint);
    }
    if (!function->global) {
        return called + " is not declared Global (line " + std::to_string(function->line) +
               "), so CGF cannot call it";
    }
    const std::vector<std::string_view> arguments = SplitPapyrusArguments(a_arguments);
    const std::size_t passed = arguments.size();
    const std::size_t count = function->parameters.size();
    if (passed < function->requiredCount || passed > count) {
        std::string takes = std::to_string(count);
        // The range is written out only when some parameters have defaults: with one required of
        // three and four passed, the text reads "takes 1 to 3 arguments, the call passes 4".
        if (function->requiredCount != count) {
            takes = std::to_string(function->requiredCount) + " to " + takes;
        }
        return called + " takes " + takes + " argument" + (count == 1 ? "" : "s") + ", the call passes " +
               std::to_string(passed);
    }
    std::string notFloat;
    for (std::size_t i = 0; i < passed; ++i) {
        // The count test above keeps i within parameters. kNoNumber is let through although it is
        // not a Float; NoNumberArguments reports where it stands.
        if (SameName(function->parameters[i].type, "float") && !IsFloatWord(arguments[i]) &&
            arguments[i] != kNoNumber) {
            // All the bad arguments are gathered into one message, numbered from 1.
            notFloat += (notFloat.empty() ? ": " : ", ") + std::string("argument ") + std::to_string(i + 1) + " \"" +
                        std::string(arguments[i]) + "\" is not a Float";
        }
    }
    if (!notFloat.empty()) {
        return called + notFloat;
    }
    return std::nullopt;
}

std::size_t CallLine(const ReceiverScript& a_script, std::string_view a_calledScript, std::string_view a_function)
{
    // Follows the order of CheckCall: the wrong script points at the ScriptName line, a declared
    // function at its own line, and a misspelt one at the line to be corrected.
    if (!a_script.scriptName.empty() && !SameName(a_script.scriptName, a_calledScript)) {
        return a_script.scriptNameLine;
    }
    if (const DeclaredFunction* function = a_script.Find(a_function)) {
        return function->line;
    }
    for (const Misspelling& misspelling : Misspellings(a_script)) {
        if (SameName(misspelling.meant->function, a_function)) {
            return misspelling.declared->line;
        }
    }
    // With no declaration to point at, the ScriptName line stands for the whole script.
    return a_script.scriptNameLine;
}

std::vector<std::size_t> NoNumberArguments(std::string_view a_arguments)
{
    std::vector<std::size_t> found;
    const std::vector<std::string_view> arguments = SplitPapyrusArguments(a_arguments);
    // The positions count from 0, unlike the argument numbers in CheckCall's messages.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == kNoNumber) {
            found.push_back(i);
        }
    }
    return found;
}

}  // namespace hostreceiver
