// The INI file functions on the Windows profile-string functions (ANSI: the file's text is 8-bit).

#include <windows.h>

#include "settings/Settings.h"
#include "settings/detail/ProfileSystem.h"

namespace kestrova {
namespace detail {
namespace {

class WindowsProfiles final : public ProfileSystem {
public:
    bool PathExists(const char* a_path) noexcept override
    {
        // Absent, unreachable and unreadable all come back as INVALID_FILE_ATTRIBUTES; a folder of
        // that name counts as present.
        return ::GetFileAttributesA(a_path) != INVALID_FILE_ATTRIBUTES;
    }

    void GetString(const char* a_section, const char* a_key, const char* a_default, char* a_buffer,
                   std::uint32_t a_size, const char* a_path) noexcept override
    {
        ::GetPrivateProfileStringA(a_section, a_key, a_default, a_buffer, a_size, a_path);
    }

    void WriteString(const char* a_section, const char* a_key, const char* a_value,
                     const char* a_path) noexcept override
    {
        ::WritePrivateProfileStringA(a_section, a_key, a_value, a_path);
    }
};

}  // namespace

ProfileSystem& WindowsProfileSystem() noexcept
{
    // Never destroyed: a save or load may come while the process ends.
    static WindowsProfiles* const profiles = new WindowsProfiles();
    return *profiles;
}

}  // namespace detail

bool IniFileExists(std::string_view a_name, std::string_view a_folder)
{
    return detail::IniFileExists(detail::WindowsProfileSystem(), a_name, a_folder);
}

std::string ReadIniString(std::string_view a_name, std::string_view a_section, std::string_view a_key,
                          std::string_view a_folder)
{
    return detail::ReadIniString(detail::WindowsProfileSystem(), a_name, a_section, a_key, a_folder);
}

bool WriteIniString(std::string_view a_name, std::string_view a_section, std::string_view a_key,
                    std::string_view a_value, std::string_view a_folder)
{
    return detail::WriteIniString(detail::WindowsProfileSystem(), a_name, a_section, a_key, a_value,
                                  a_folder);
}

void ReloadSettings()
{
    detail::ReloadSettings(detail::WindowsProfileSystem());
}

}  // namespace kestrova
