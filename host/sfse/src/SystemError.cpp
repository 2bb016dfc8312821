#include "hostsfse/SystemError.h"

#include <windows.h>

#include <vector>

#include "diag/Utf.h"

namespace hostsfse {

std::string SystemErrorText(std::uint32_t a_code, const std::string& a_subject)
{
    wchar_t* buffer = nullptr;
    // Inserts are not expanded (their arguments are unknown here); "%1" is replaced below.
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, a_code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length != 0 && buffer != nullptr) {
        text = diag::WideToUtf8(std::wstring_view(buffer, length)).value_or(std::string());
    }
    if (buffer != nullptr) {
        ::LocalFree(buffer);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    if (text.empty()) {
        return "error " + std::to_string(a_code);
    }
    for (std::size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1", at + a_subject.size())) {
        text.replace(at, 2, a_subject);
    }
    return text;
}

std::string PathText(const std::filesystem::path& a_path)
{
    const std::u8string utf8 = a_path.u8string();
    std::string text(utf8.begin(), utf8.end());
    return text.find(' ') == std::string::npos ? text : "\"" + text + "\"";
}

std::optional<std::string> MachinePath(const std::filesystem::path& a_path)
{
    // Wine's export: the Unix path of a Windows one, allocated on the process heap.
    using UnixFileName = char*(__cdecl*)(const wchar_t*);
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    const auto convert =
        kernel ? reinterpret_cast<UnixFileName>(::GetProcAddress(kernel, "wine_get_unix_file_name")) : nullptr;
    if (!convert) {
        return std::nullopt;
    }
    // Wine converts a path whose folder exists: a file not made yet (a log before its first line)
    // is named through the nearest folder that exists, and the rest appended.
    std::filesystem::path known = a_path;
    std::vector<std::filesystem::path> rest;
    char* unixPath = nullptr;
    while (!(unixPath = convert(known.c_str())) && known.has_relative_path()) {
        rest.push_back(known.filename());
        known = known.parent_path();
    }
    if (!unixPath) {
        return std::nullopt;
    }
    std::string text(unixPath);
    ::HeapFree(::GetProcessHeap(), 0, unixPath);
    for (auto part = rest.rbegin(); part != rest.rend(); ++part) {
        const std::u8string name = part->u8string();
        text += (text.ends_with('/') ? "" : "/") + std::string(name.begin(), name.end());
    }
    return text;
}

}  // namespace hostsfse
