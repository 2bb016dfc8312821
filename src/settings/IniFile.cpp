// The INI file rules. No operating system here: the calls themselves come through ProfileSystem.

#include <array>
#include <cstring>

#include "settings/Settings.h"
#include "settings/detail/ProfileSystem.h"

namespace kestrova {

bool IniStringToBool(std::string_view a_text) noexcept
{
    return a_text != "0";
}

namespace detail {
namespace {

constexpr std::string_view kDefaultFolder = ".\\Data\\SFSE\\Plugins\\";
constexpr std::size_t kShortestName = 5;

using ProfileBuffer = std::array<char, kProfileBufferSize>;

// The C calls stop at the first zero byte: a text holding one would name another section, key
// or value than the caller asked for.
bool HasZeroByte(std::string_view a_text) noexcept
{
    return a_text.find('\0') != std::string_view::npos;
}

// A line break in a written text would add lines of its own to the file, and an equals sign in a
// key would move the split between key and value: either changes keys nobody asked to change.
bool IsWritableText(std::string_view a_text) noexcept
{
    return !HasZeroByte(a_text) && a_text.find_first_of("\r\n") == std::string_view::npos;
}

ProfileBuffer ZeroFilledCopy(std::string_view a_text) noexcept
{
    ProfileBuffer buffer{};
    std::memcpy(buffer.data(), a_text.data(), a_text.size());  // a_text.size() < buffer.size()
    return buffer;
}

std::string TextOf(const ProfileBuffer& a_buffer)
{
    // The profile function always terminates; the buffer's end is a guard against one that does not.
    const void* zero = std::memchr(a_buffer.data(), '\0', a_buffer.size());
    const std::size_t length = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - a_buffer.data())
                                    : a_buffer.size();
    return std::string(a_buffer.data(), length);
}

}  // namespace

std::optional<std::string> BuildIniPath(std::string_view a_name, std::string_view a_folder)
{
    if (a_name.size() < kShortestName) {
        return std::nullopt;
    }
    std::string path(a_folder.empty() ? kDefaultFolder : a_folder);
    path += a_name;
    path += ".ini";
    if (path.size() >= kProfileBufferSize || HasZeroByte(path)) {
        return std::nullopt;
    }
    return path;
}

bool IniFileExists(ProfileSystem& a_system, std::string_view a_name, std::string_view a_folder)
{
    const auto path = BuildIniPath(a_name, a_folder);
    return path && a_system.PathExists(path->c_str());
}

std::string ReadIniString(ProfileSystem& a_system, std::string_view a_name,
                          std::string_view a_section, std::string_view a_key,
                          std::string_view a_folder)
{
    if (a_section.empty() || a_key.empty() || HasZeroByte(a_section) || HasZeroByte(a_key)) {
        return {};
    }
    const auto path = BuildIniPath(a_name, a_folder);
    if (!path || !a_system.PathExists(path->c_str())) {
        return {};
    }
    const ProfileBuffer pathBuffer = ZeroFilledCopy(*path);
    ProfileBuffer value{};
    const std::string section(a_section);
    const std::string key(a_key);
    a_system.GetString(section.c_str(), key.c_str(), "", value.data(), kProfileBufferSize,
                       pathBuffer.data());
    return TextOf(value);
}

bool WriteIniString(ProfileSystem& a_system, std::string_view a_name,
                    std::string_view a_section, std::string_view a_key, std::string_view a_value,
                    std::string_view a_folder)
{
    if (a_section.empty() || a_key.empty() || a_value.empty() || !IsWritableText(a_section) ||
        !IsWritableText(a_key) || !IsWritableText(a_value) ||
        a_key.find('=') != std::string_view::npos) {
        return false;
    }
    const auto path = BuildIniPath(a_name, a_folder);
    if (!path) {
        return false;
    }
    const ProfileBuffer pathBuffer = ZeroFilledCopy(*path);
    const std::string section(a_section);
    const std::string key(a_key);
    const std::string value(a_value);
    a_system.WriteString(section.c_str(), key.c_str(), value.c_str(), pathBuffer.data());
    if (!a_system.PathExists(pathBuffer.data())) {
        return false;
    }
    // The written value is also the default, so a key missing from an existing file reads back
    // as written: only a value that differs counts as a failed write.
    ProfileBuffer readBack{};
    a_system.GetString(section.c_str(), key.c_str(), value.c_str(), readBack.data(),
                       kProfileBufferSize, pathBuffer.data());
    return TextOf(readBack) == a_value;
}

}  // namespace detail
}  // namespace kestrova
