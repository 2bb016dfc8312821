// The INI file functions on the Windows profile-string functions, in their wide forms so that a
// path in any script is named exactly (UTF-8 inside, UTF-16 to the system). The texts (sections,
// keys, values) are what the ANSI forms take and give: bytes of the system's ANSI code page,
// turned to and from UTF-16 with that code page as the ANSI forms do inside, never as UTF-8. The
// system reads the file in its own encoding (ANSI, UTF-8 with a byte-order mark, UTF-16) and
// writes it in the encoding it has, a new file as ANSI text, so the file stays as the player's
// editor wrote it.

#include <windows.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diag/Utf.h"
#include "settings/Settings.h"
#include "settings/detail/ProfileSystem.h"

namespace kestrova {
namespace detail {
namespace {

std::optional<std::wstring> WidePath(const char* a_path)
{
    return diag::Utf8ToWide(a_path != nullptr ? a_path : "");
}

// The code page's bytes a_text to UTF-16. Nothing for bytes the code page does not define (a lead
// byte without its trail byte among them): the text is then not what the caller named.
std::optional<std::wstring> WideText(const char* a_text)
{
    const std::string_view text = a_text != nullptr ? a_text : "";
    if (text.empty()) {
        return std::wstring();
    }
    const int size = static_cast<int>(text.size());  // below the profile buffer's size
    const int length = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length) != length) {
        return std::nullopt;
    }
    return wide;
}

// The number of bytes a_units (one character: one unit, or a surrogate pair) take in the code page;
// a character it lacks becomes its default character, as in the ANSI forms.
std::size_t CodePageSize(const wchar_t* a_units, int a_count) noexcept
{
    const int size = ::WideCharToMultiByte(CP_ACP, 0, a_units, a_count, nullptr, 0, nullptr, nullptr);
    return size > 0 ? static_cast<std::size_t>(size) : 1;
}

bool IsHighSurrogate(wchar_t a_unit) noexcept
{
    return a_unit >= 0xD800 && a_unit <= 0xDBFF;
}

// a_text in the code page, its longest start of whole characters that fits in a_limit bytes, into
// a_out (room for a_limit bytes); returns the bytes written. A double-byte character that would
// straddle the limit is left out whole rather than cut after its lead byte.
std::size_t ToCodePage(std::wstring_view a_text, char* a_out, std::size_t a_limit) noexcept
{
    std::size_t units = 0;
    std::size_t bytes = 0;
    while (units < a_text.size()) {
        const int count = IsHighSurrogate(a_text[units]) && units + 1 < a_text.size() ? 2 : 1;
        const std::size_t size = CodePageSize(a_text.data() + units, count);
        if (bytes + size > a_limit) {
            break;
        }
        bytes += size;
        units += static_cast<std::size_t>(count);
    }
    if (units == 0) {
        return 0;
    }
    const int written = ::WideCharToMultiByte(CP_ACP, 0, a_text.data(), static_cast<int>(units), a_out,
                                              static_cast<int>(a_limit), nullptr, nullptr);
    return written > 0 ? static_cast<std::size_t>(written) : 0;
}

class WindowsProfiles final : public ProfileSystem {
public:
    bool PathExists(const char* a_path) noexcept override
    {
        try {
            const auto path = WidePath(a_path);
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
            const auto section = WideText(a_section);
            const auto key = WideText(a_key);
            const auto fallback = WideText(a_default);
            const auto path = WidePath(a_path);
            if (!section || !key || !fallback || !path) {
                return;
            }
            // Room for twice the bytes kept: a character of two units (a surrogate pair) may take a
            // single byte in the code page, and the cut counts bytes, not units.
            std::vector<wchar_t> wide(2 * static_cast<std::size_t>(a_size), L'\0');
            const DWORD length = ::GetPrivateProfileStringW(section->c_str(), key->c_str(), fallback->c_str(),
                                                            wide.data(), static_cast<DWORD>(wide.size()),
                                                            path->c_str());
            const std::size_t kept = ToCodePage(std::wstring_view(wide.data(), length), a_buffer, a_size - 1);
            a_buffer[kept] = '\0';
        } catch (...) {
            // Out of memory: the buffer stays as it was, which reads as the empty text.
        }
    }

    void WriteString(const char* a_section, const char* a_key, const char* a_value,
                     const char* a_path) noexcept override
    {
        try {
            const auto section = WideText(a_section);
            const auto key = WideText(a_key);
            const auto value = WideText(a_value);
            const auto path = WidePath(a_path);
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
