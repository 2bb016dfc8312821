#include "REL/Module.h"

#include <windows.h>

#include <string>
#include <vector>

#include "diag/Fatal.h"

namespace REL {
namespace detail {

std::string_view executable_path() noexcept
{
    // One buffer for the process; MAX_PATH + 1 characters, as the game's own tools expect.
    static char buffer[261];
    static const std::string_view path = [] {
        const DWORD length = ::GetModuleFileNameA(nullptr, buffer, static_cast<DWORD>(sizeof buffer));
        if (length == 0) {
            return std::string_view("[ProcessHost]");
        }
        // A longer path is cut to 260 characters (and then names no module).
        buffer[sizeof buffer - 1] = '\0';
        return std::string_view(buffer);
    }();
    return path;
}

std::uintptr_t module_base(const char* a_path) noexcept
{
    const HMODULE handle = ::GetModuleHandleA(a_path);
    // The low bits mark modules loaded as data files; the base is the handle without them.
    return reinterpret_cast<std::uintptr_t>(handle) & ~std::uintptr_t{3};
}

bool read_product_version_text(std::string_view a_path, std::string& a_text)
{
    const std::string narrow(a_path);
    const int wideLength = ::MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), -1, nullptr, 0);
    if (wideLength <= 0) {
        return false;
    }
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), -1, wide.data(), wideLength);

    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(wide.c_str(), &ignored);
    if (size == 0) {
        return false;
    }
    std::vector<std::byte> block(size);
    if (!::GetFileVersionInfoW(wide.c_str(), 0, size, block.data())) {
        return false;
    }
    void* value = nullptr;
    UINT valueLength = 0;
    if (!::VerQueryValueW(block.data(), L"\\StringFileInfo\\040904B0\\ProductVersion", &value, &valueLength) ||
        value == nullptr) {
        return false;
    }
    // The length counts characters, with the terminating NUL when there is one.
    std::wstring_view text(static_cast<const wchar_t*>(value), valueLength);
    if (const auto nul = text.find(L'\0'); nul != text.npos) {
        text = text.substr(0, nul);
    }
    a_text.clear();
    for (const wchar_t character : text) {
        // A version is plain ASCII; anything else cannot be a digit or a dot and is kept as '?'
        // so that the parse names the bad piece.
        a_text += character < 0x80 ? static_cast<char>(character) : '?';
    }
    return true;
}

}  // namespace detail

Module Module::from_path(std::string_view a_path)
{
    const std::string path(a_path);
    const std::uintptr_t base = detail::module_base(path.c_str());
    if (base == 0) {
        diag::report_fatal("failed to initializing module info with null module base");
    }
    std::string text;
    if (!detail::read_product_version_text(path, text)) {
        diag::report_fatal("failed to read the game version: no product version in the version resource of " + path);
    }
    const ProductVersionReading reading = parse_product_version(text);
    if (!reading.version) {
        diag::report_fatal("failed to read the game version: " + reading.error);
    }
    return Module(base, *reading.version, path);
}

const Module& Module::get()
{
    // Made once, on the first call, which the start-up makes on the loading thread.
    static const Module game = from_path(detail::executable_path());
    return game;
}

}  // namespace REL
