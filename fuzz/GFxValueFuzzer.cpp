// GFx values of any type word and payload through GFxValueToText. Pointers are null or point at
// zero-terminated characters made from the input, as the movie hands them out; every other
// payload is raw input bytes. The text must be the one the kind gives, and the null-pointer cases
// their one error line.
//
// Input: the type word (4 bytes, little-endian), the payload (8 bytes), one byte choosing null
// pointers (bit 0: the characters or the wide characters, bit 1: the managed string's node), then
// the characters (wide: 16-bit little-endian units).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "RE/Scaleform.h"
#include "starmap/MovieVariable.h"

namespace {

using Value = RE::Scaleform::GFx::Value;

std::string Fixed(double a_value)
{
    const int length = std::snprintf(nullptr, 0, "%f", a_value);
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, "%f", a_value);
    return text;
}

void RequireLines(const std::vector<fuzzing::LoggedLine>& a_lines, const char* a_only)
{
    if (a_only == nullptr) {
        fuzzing::Require(a_lines.empty(), "a line was logged", a_lines.empty() ? "" : a_lines[0].text);
        return;
    }
    fuzzing::Require(a_lines.size() == 1 && a_lines[0].level == spdlog::level::err && a_lines[0].text == a_only,
                     "not the one error line", a_only);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* a_data, std::size_t a_size)
{
    fuzzing::LogLines& log = fuzzing::LogLines::Install();
    fuzzing::InputReader input(a_data, a_size);

    const auto typeWord = input.Little<std::uint32_t>();
    std::uint8_t rawPayload[8];
    for (std::uint8_t& byte : rawPayload) {
        byte = input.Byte();
    }
    const std::uint8_t nulls = input.Byte();
    const auto characters = input.Rest();

    // The characters as the movie keeps them: zero-terminated, in storage of their own.
    std::vector<char> narrow(characters.begin(), characters.end());
    narrow.push_back('\0');
    std::vector<wchar_t> wide;
    for (std::size_t i = 0; i + 1 < characters.size(); i += 2) {
        wide.push_back(static_cast<wchar_t>(characters[i] | (characters[i + 1] << 8)));
    }
    wide.push_back(L'\0');
    const Value::StringNode node{(nulls & 0x01) ? nullptr : narrow.data()};

    Value value;
    value.type = typeWord;
    const std::uint32_t kind = typeWord & Value::kKindMask;
    const bool managed = (typeWord & Value::kManagedBit) != 0;
    if (kind == 6 && managed) {
        value.payload.node = (nulls & 0x02) ? nullptr : &node;
    } else if (kind == 6) {
        value.payload.string = (nulls & 0x01) ? nullptr : narrow.data();
    } else if (kind == 7) {
        value.payload.wideString = (nulls & 0x01) ? nullptr : wide.data();
    } else {
        std::memcpy(&value.payload, rawPayload, sizeof rawPayload);
    }

    const std::string text = kestrova::GFxValueToText(value);
    const auto lines = log.Take();

    const std::string charactersText(narrow.data());
    switch (kind) {
    case 2:
        fuzzing::Require(text == (rawPayload[0] == 1 ? "True" : "False"), "boolean", text);
        RequireLines(lines, nullptr);
        break;
    case 3: {
        std::int32_t number;
        std::memcpy(&number, rawPayload, sizeof number);
        fuzzing::Require(text == std::to_string(number), "signed integer", text);
        RequireLines(lines, nullptr);
        break;
    }
    case 4: {
        std::uint32_t number;
        std::memcpy(&number, rawPayload, sizeof number);
        fuzzing::Require(text == std::to_string(number), "unsigned integer", text);
        RequireLines(lines, nullptr);
        break;
    }
    case 5: {
        double number;
        std::memcpy(&number, rawPayload, sizeof number);
        fuzzing::Require(text == Fixed(number), "number", text);
        RequireLines(lines, nullptr);
        break;
    }
    case 6:
        if (managed && (nulls & 0x02)) {
            fuzzing::Require(text.empty(), "null node gave a text", text);
            RequireLines(lines, "GetAS3VariableAsString   -->   ch is nullptr.");
        } else if (nulls & 0x01) {
            fuzzing::Require(text.empty(), "null characters gave a text", text);
            RequireLines(lines, managed ? "GetAS3VariableAsString   -->   ch2 is nullptr."
                                        : "GetAS3VariableAsString   -->   ch is nullptr.");
        } else {
            fuzzing::Require(text == charactersText, "string not copied as it is", text);
            RequireLines(lines, nullptr);
        }
        break;
    case 7:
        if (nulls & 0x01) {
            fuzzing::Require(text.empty(), "null wide characters gave a text", text);
            RequireLines(lines, "GetAS3VariableAsString   -->   ch is nullptr.");
            break;
        }
        {
            std::size_t count = 0;
            while (wide[count] != L'\0') {
                ++count;
            }
            fuzzing::Require(text.size() == count, "not one byte per wide character", text);
            for (std::size_t i = 0; i < count; ++i) {
                // Plain ASCII narrows to itself in any locale.
                if (wide[i] < 0x80) {
                    fuzzing::Require(text[i] == static_cast<char>(wide[i]), "ASCII wide character changed", text);
                }
            }
            RequireLines(lines, nullptr);
        }
        break;
    default:
        fuzzing::Require(text.empty(), "a kind without text gave one", text);
        RequireLines(lines, nullptr);
        break;
    }
    return 0;
}
