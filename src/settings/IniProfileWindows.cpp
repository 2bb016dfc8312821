// The INI file functions on the Windows profile-string functions. The wide forms, with UTF-8 inside:
// a game folder or a value in any script is named exactly. The system keeps the file's own
// encoding (a file it makes is 8-bit text in the system's code page), so the file stays as the
// player's editor wrote it.

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "diag/Utf.h"
#include "settings/Settings.h"
#include "settings/detail/ProfileSystem.h"

namespace kestrova {
namespace detail {
namespace {

std::optional<std::wstring> Wide(const char* a_text)
{
    return diag::Utf8ToWide(a_text != nullptr ? a_text : "");
}

// The length of the longest start of a_text of at most a_size bytes that ends on a character.
std::size_t WholeCharacters(const std::string& a_text, std::size_t a_size) noexcept
{
    std::size_t length = std::min(a_text.size(), a_size);
    // A UTF-8 continuation byte (10xxxxxx) at the cut means the character before it is split.
    while (length > 0 && length < a_text.size() && (static_cast<unsigned char>(a_text[length]) & 0xC0U) == 0x80U) {
        --length;
    }
    return length;
}

class WindowsProfiles final : public ProfileSystem {
public:
    bool PathExists(const char* a_path) noexcept override
    {
        try {
            const auto path = Wide(a_path);
            // Absent, unreachable and unreadable all come back as INVALID_FILE_ATTRIBUTES; a
            // folder of that name counts as present.
            return path && ::GetFileAttributesW(path->c_str()) != INVALID_FILE_ATTRIBUTES;
        } catch (...) {
            return false;  // out of memory: cannot tell, which counts as absent
        }
    }

    void GetString(const char* a_section, const char* a_key, const char* a_default, char* a_buffer,
                   std::uint32_t a_size, const char* a_path) noexcept override
    {
        if (a_size == 0) {
            return;
        }
        try {
            const auto section = Wide(a_section);
            const auto key = Wide(a_key);
            const auto fallback = Wide(a_default);
            const auto path = Wide(a_path);
            if (!section || !key || !fallback || !path) {
                return;
            }
            std::vector<wchar_t> wide(a_size, L'\0');
            const DWORD length = ::GetPrivateProfileStringW(section->c_str(), key->c_str(), fallback->c_str(),
                                                            wide.data(), a_size, path->c_str());
            const auto text = diag::WideToUtf8(std::wstring_view(wide.data(), length));
            if (!text) {
                return;
            }
            const std::size_t kept = WholeCharacters(*text, a_size - 1);
            std::memcpy(a_buffer, text->data(), kept);
            a_buffer[kept] = '\0';
        } catch (...) {
            // Out of memory: the buffer stays as it was, which reads as the empty text.
        }
    }

    void WriteString(const char* a_section, const char* a_key, const char* a_value,
                     const char* a_path) noexcept override
    {
        try {
            const auto section = Wide(a_section);
            const auto key = Wide(a_key);
            const auto value = Wide(a_value);
            const auto path = Wide(a_path);
            if (section && key && value && path) {
                ::WritePrivateProfileStringW(section->c_str(), key->c_str(), value->c_str(), path->c_str());
            }
        } catch (...) {
            // Out of memory: nothing written, which the caller's read-back finds.
        }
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
