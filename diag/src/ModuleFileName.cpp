#include "diag/ModuleFileName.h"

#include <windows.h>

namespace diag {
namespace {

std::uint32_t SystemModuleFileName(void* a_module, wchar_t* a_buffer, std::uint32_t a_size) noexcept
{
    return ::GetModuleFileNameW(static_cast<HMODULE>(a_module), a_buffer, a_size);
}

}  // namespace

std::optional<std::wstring> ReadModuleFileName(ModuleFileNameReader a_read, void* a_module)
{
    // Far beyond the longest path Windows allows; a reader that always fills the buffer stops here.
    constexpr std::uint32_t kLargestBuffer = 1u << 16;

    std::wstring buffer(260, L'\0');
    for (;;) {
        const auto size = static_cast<std::uint32_t>(buffer.size());
        const std::uint32_t written = a_read(a_module, buffer.data(), size);
        if (written == 0) {
            return std::nullopt;
        }
        if (written < size) {
            buffer.resize(written);
            return buffer;
        }
        if (size >= kLargestBuffer) {
            return std::nullopt;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::optional<std::wstring> ModuleFileName(void* a_module)
{
    return ReadModuleFileName(&SystemModuleFileName, a_module);
}

}  // namespace diag
