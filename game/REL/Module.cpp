#include "REL/Module.h"

#include <windows.h>

#include <string>
#include <vector>

#include "diag/Fatal.h"
#include "diag/ModuleFileName.h"
#include "diag/Utf.h"

namespace REL {
namespace detail {

std::wstring executable_path()
{
    auto path = diag::ModuleFileName(nullptr);
    return path ? std::move(*path) : std::wstring();
}

std::uintptr_t module_base(const wchar_t* a_path) noexcept
{
    const HMODULE handle = ::GetModuleHandleW(a_path);
    // The low bits mark modules loaded as data files; the base is the handle without them.
    return reinterpret_cast<std::uintptr_t>(handle) & ~std::uintptr_t{3};
}

bool read_product_version_text(std::wstring_view a_path, std::string& a_text)
{
    const std::wstring path(a_path);
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) {
        return false;
    }
    std::vector<std::byte> block(size);
    if (!::GetFileVersionInfoW(path.c_str(), 0, size, block.data())) {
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

Module Module::make(std::uintptr_t a_base, std::wstring_view a_path)
{
    if (a_base == 0) {
        diag::report_fatal("failed to initializing module info with null module base");
    }
    std::string path = a_path.empty() ? std::string("[ProcessHost]") : diag::WideToUtf8(a_path).value_or("?");
    std::string text;
    if (!detail::read_product_version_text(a_path, text)) {
        diag::report_fatal("failed to read the game version: no product version in the version resource of " + path);
    }
    const ProductVersionReading reading = parse_product_version(text);
    if (!reading.version) {
        diag::report_fatal("failed to read the game version: " + reading.error);
    }
    return Module(a_base, *reading.version, std::move(path));
}

Module Module::from_path(std::wstring_view a_path)
{
    const std::wstring path(a_path);
    return make(path.empty() ? 0 : detail::module_base(path.c_str()), path);
}

const Module& Module::get()
{
    // Made once, on the first call, which the start-up makes on the loading thread. The handle is
    // the executable's own: no path goes through a code page or a fixed buffer on the way.
    static const Module game = make(detail::module_base(nullptr), detail::executable_path());
    return game;
}

}  // namespace REL
