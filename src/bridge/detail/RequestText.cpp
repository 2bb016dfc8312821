/*
 * Text helpers without shared state. One group copies the command's parameter into a string of its
 * own and compares it with a keyword, which has to be lower-case because only the parameter is
 * lowered; the other writes addresses as hexadecimal for the log.
 */
#include "bridge/detail/RequestText.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "diag/Log.h"

namespace kestrova::detail {

RequestParameter ReadRequestParameter(const RE::Script::ParsedParameters* a_parsed)
{
    if (a_parsed == nullptr) {
        return {{}, 0};
    }
    const std::size_t declared = a_parsed->textLength;
    // The length byte allows up to 255 bytes; the working buffer holds 150. Copying only what fits
    // keeps both the buffer and the read of the game's block in bounds.
    const std::size_t kept = std::min(declared, kRequestParameterCapacity);
    std::array<char, kRequestParameterCapacity> buffer{};
    std::memcpy(buffer.data(), a_parsed->text, kept);
    return {std::string(buffer.data(), kept), declared};
}

std::string ToLowerAscii(std::string_view a_text)
{
    std::string lowered(a_text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lowered;
}

bool EqualsAsCString(const std::string& a_text, const char* a_keyword) noexcept
{
    return std::strcmp(a_text.c_str(), a_keyword) == 0;
}

std::string ToUpperHex(std::uint64_t a_value)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Digits come out lowest first, so they are collected in reverse: 0x2AF yields F, A, 2 and is
    // returned as "2AF". The loop body runs once even for 0, which gives "0".
    std::string reversed;
    do {
        reversed += kDigits[a_value & 0xF];
        a_value >>= 4;
    } while (a_value != 0);
    return {reversed.rbegin(), reversed.rend()};
}

std::string GetAddressAsHex(std::uint64_t a_address, std::uint64_t a_moduleBase)
{
    if (a_address == 0) {
        return {};
    }
    if (a_moduleBase != 0) {
        // Compared before subtracting, since the unsigned difference would wrap for an address
        // below the base.
        if (a_address > a_moduleBase) {
            return "Starfield.exe + 0x" + ToUpperHex(a_address - a_moduleBase);
        }
        if (a_address == a_moduleBase) {
            diag::Error("GetAddressAsHex: error: calculated offset <= 0 ???");
        }
    }
    return ToUpperHex(a_address);
}

}  // namespace kestrova::detail
