// The text of one GFx value by its kind. No game and no operating system here: it only reads the
// value it is given.

#include <cstdint>
#include <cstring>
#include <locale>
#include <string>

#include "diag/Log.h"
#include "starmap/MovieVariable.h"
#include "starmap/detail/FixedNotation.h"

namespace kestrova {
namespace {

using Value = RE::Scaleform::GFx::Value;
using Kind = Value::Kind;

constexpr std::uint32_t Code(Kind a_kind) noexcept
{
    return static_cast<std::uint32_t>(a_kind);
}

std::string NarrowWide(const wchar_t* a_characters)
{
    const auto& facet = std::use_facet<std::ctype<wchar_t>>(std::locale());
    std::string text;
    for (const wchar_t* c = a_characters; *c != L'\0'; ++c) {
        text += facet.narrow(*c, 'n');
    }
    return text;
}

}  // namespace

std::string GFxValueToText(const Value& a_value)
{
    switch (a_value.KindCode()) {
    case Code(Kind::kBoolean): {
        // Read as a byte: the game may leave any byte there, and only 1 means true.
        std::uint8_t byte = 0;
        std::memcpy(&byte, &a_value.payload, sizeof byte);
        return byte == 1 ? "True" : "False";
    }
    case Code(Kind::kInt):
        return std::to_string(a_value.payload.int32);
    case Code(Kind::kUInt):
        return std::to_string(a_value.payload.uint32);
    case Code(Kind::kNumber):
        return detail::FormatFixed(a_value.payload.number);
    case Code(Kind::kString):
        if (a_value.IsManaged()) {
            const Value::StringNode* node = a_value.payload.node;
            if (node == nullptr) {
                diag::Error("GetAS3VariableAsString   -->   ch is nullptr.");
                return {};
            }
            if (node->data == nullptr) {
                diag::Error("GetAS3VariableAsString   -->   ch2 is nullptr.");
                return {};
            }
            return node->data;
        }
        if (a_value.payload.string == nullptr) {
            diag::Error("GetAS3VariableAsString   -->   ch is nullptr.");
            return {};
        }
        return a_value.payload.string;
    case Code(Kind::kStringW):
        if (a_value.payload.wideString == nullptr) {
            diag::Error("GetAS3VariableAsString   -->   ch is nullptr.");
            return {};
        }
        return NarrowWide(a_value.payload.wideString);
    default:
        // Undefined, null, objects and up, and every converted kind give no text.
        return {};
    }
}

}  // namespace kestrova
