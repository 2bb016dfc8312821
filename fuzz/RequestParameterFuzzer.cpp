// The console command's parsed parameter block with any length byte and any bytes, through the
// request handler's text work: taking the parameter out of the block, lower-casing, the keyword
// comparison, the reply line and the address text of the log. The block is exactly as long as its
// length byte says (8 + length bytes), so a read past it, or past the handler's 150-byte working
// buffer, is a finding.
//
// Input: the length byte, the script name's length (low 5 bits), an address and a module base
// (8 bytes each, little-endian), the script name, then the parameter's bytes (zeros when the
// input ends first).
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "RE/Script.h"
#include "bridge/ConsoleCall.h"
#include "bridge/detail/RequestText.h"

namespace {

std::string Hex(std::uint64_t a_value)
{
    char text[17];
    std::snprintf(text, sizeof text, "%" PRIX64, a_value);
    return text;
}

bool IsKeyword(const std::string& a_lowered, const char* a_keyword)
{
    // The game compares NUL-terminated texts: an embedded zero ends the word.
    return a_lowered.substr(0, a_lowered.find('\0')) == a_keyword;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* a_data, std::size_t a_size)
{
    namespace detail = kestrova::detail;
    fuzzing::LogLines& log = fuzzing::LogLines::Install();
    fuzzing::InputReader input(a_data, a_size);

    const std::uint8_t length = input.Byte();
    const std::size_t scriptLength = input.Byte() & 0x1F;
    const auto address = input.Little<std::uint64_t>();
    const auto moduleBase = input.Little<std::uint64_t>();
    std::string script;
    for (std::size_t i = 0; i < scriptLength; ++i) {
        script += static_cast<char>(input.Byte());
    }

    // The game's block: six bytes of its own, the length byte, one more, then the text.
    std::vector<std::uint8_t> block(8 + std::size_t{length}, 0xA5);
    block[6] = length;
    for (std::size_t i = 0; i < length; ++i) {
        block[8 + i] = input.Byte();
    }
    const auto* parsed = reinterpret_cast<const RE::Script::ParsedParameters*>(block.data());

    const detail::RequestParameter parameter = detail::ReadRequestParameter(parsed);
    const std::size_t kept = length < detail::kRequestParameterCapacity ? length : detail::kRequestParameterCapacity;
    fuzzing::Require(parameter.declaredLength == length, "the length byte was not taken");
    fuzzing::Require(parameter.text.size() == kept, "the parameter is not min(length, 150) bytes");
    fuzzing::Require(std::memcmp(parameter.text.data(), block.data() + 8, kept) == 0,
                     "the parameter's bytes differ from the block's");
    fuzzing::Require(parameter.WasCut() == (length > detail::kRequestParameterCapacity), "cut reported wrongly");

    const std::string lowered = detail::ToLowerAscii(parameter.text);
    fuzzing::Require(lowered.size() == parameter.text.size(), "lower-casing changed the length");
    for (std::size_t i = 0; i < lowered.size(); ++i) {
        const char c = parameter.text[i];
        const char expected = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        fuzzing::Require(lowered[i] == expected, "a byte other than A-Z changed, or A-Z stayed");
    }
    for (const char* keyword : {"fuelconsumption", "maxfuelrange"}) {
        fuzzing::Require(detail::EqualsAsCString(lowered, keyword) == IsKeyword(lowered, keyword),
                         "keyword comparison differs from the NUL-terminated one", keyword);
    }

    const std::string reply = kestrova::ComposeCgfLine(script, "OnRequestedCallback", "-1");
    fuzzing::Require(reply == "CGF \"" + script + ".OnRequestedCallback\" -1", "reply line", reply);

    log.Take();
    const std::string addressText = detail::GetAddressAsHex(address, moduleBase);
    const auto lines = log.Take();
    std::string expected;
    if (address != 0) {
        expected = moduleBase != 0 && address > moduleBase ? "Starfield.exe + 0x" + Hex(address - moduleBase)
                                                           : Hex(address);
    }
    fuzzing::Require(addressText == expected, "address text", addressText);
    const bool atBase = address != 0 && moduleBase != 0 && address == moduleBase;
    fuzzing::Require(lines.size() == (atBase ? 1u : 0u), "address error line");
    if (atBase) {
        fuzzing::Require(lines[0].level == spdlog::level::err &&
                             lines[0].text == "GetAddressAsHex: error: calculated offset <= 0 ???",
                         "address error line text", lines[0].text);
    }
    return 0;
}
