#pragma once
// The file-system and profile-string calls behind the INI functions, as a seam, so that the rules
// around them (argument checks, the path, the buffers, the read-back) need no operating system
// and tests can stand in their own calls.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::detail {

// The size of the zero-filled buffers handed to the profile functions; a value read is at most
// one less.
inline constexpr std::uint32_t kProfileBufferSize = 255;

class ProfileSystem {
public:
    virtual ~ProfileSystem() = default;

    // Paths are UTF-8 here. Texts (sections, keys, defaults, values) are 8-bit: the bytes of the
    // system's ANSI code page, what the ANSI profile functions take and give for the file whatever
    // its encoding.
    // GetFileAttributes: true when a_path names an existing file or folder; any failure to tell
    // (a path that is not UTF-8 among them) counts as absent.
    virtual bool PathExists(const char* a_path) noexcept = 0;

    // GetPrivateProfileString: copies the key's value, or a_default when the key is missing,
    // zero-terminated and at most a_size - 1 bytes of the code page (whole characters only: a
    // double-byte character that would not fit is left out), into a_buffer; leaves a_buffer as it
    // is when the path is not UTF-8 or a text holds bytes the code page does not define.
    virtual void GetString(const char* a_section, const char* a_key, const char* a_default, char* a_buffer,
                           std::uint32_t a_size, const char* a_path) noexcept = 0;

    // WritePrivateProfileString: creates the file, section and key as needed and replaces the
    // key's value; writes nothing when the path is not UTF-8 or a text holds bytes the code page
    // does not define. Whether it worked is found out by the caller reading back.
    virtual void WriteString(const char* a_section, const char* a_key, const char* a_value,
                             const char* a_path) noexcept = 0;
};

// The Windows profile functions and GetFileAttributes, in their wide forms: one object, never
// destroyed.
// Windows only.
ProfileSystem& WindowsProfileSystem() noexcept;

// a_folder (or ".\Data\SFSE\Plugins\" when empty), a_name, ".ini". Nothing when a_name has 4
// characters or fewer, or when the path would not fit the profile buffer or holds a zero byte
// (the profile functions would then see another file than the one named).
std::optional<std::string> BuildIniPath(std::string_view a_name, std::string_view a_folder);

// The INI file functions of Settings.h, on a_system.
bool IniFileExists(ProfileSystem& a_system, std::string_view a_name, std::string_view a_folder);

std::string ReadIniString(ProfileSystem& a_system, std::string_view a_name,
                          std::string_view a_section, std::string_view a_key,
                          std::string_view a_folder);

bool WriteIniString(ProfileSystem& a_system, std::string_view a_name,
                    std::string_view a_section, std::string_view a_key, std::string_view a_value,
                    std::string_view a_folder);

// ReloadSettings on a_system: kestrova::ReloadSettings is this on WindowsProfileSystem.
void ReloadSettings(ProfileSystem& a_system);

}  // namespace kestrova::detail
