#include "diag/ModuleFileName.h"

#include <windows.h>

namespace diag {
namespace {

class SystemReader final : public ModuleFileNameReader {
public:
    std::uint32_t Read(void* a_module, wchar_t* a_buffer, std::uint32_t a_size) noexcept override
    {
        return ::GetModuleFileNameW(static_cast<HMODULE>(a_module), a_buffer, a_size);
    }
};

}  // namespace

ModuleFileNameReader& SystemModuleFileNameReader() noexcept
{
    // Never destroyed: a fatal report may come while the process ends.
    static SystemReader* const reader = new SystemReader();
    return *reader;
}

std::optional<std::wstring> ReadModuleFileName(ModuleFileNameReader& a_reader, void* a_module)
{
    // Far beyond the longest path Windows allows; a reader that always fills the buffer stops here.
    constexpr std::uint32_t kLargestBuffer = 1u << 16;

    std::wstring buffer(260, L'\0');
    for (;;) {
        const auto size = static_cast<std::uint32_t>(buffer.size());
        const std::uint32_t written = a_reader.Read(a_module, buffer.data(), size);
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
    return ReadModuleFileName(SystemModuleFileNameReader(), a_module);
}

}  // namespace diag
