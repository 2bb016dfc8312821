#pragma once
// A module's file name, whatever its length: the fatal box's caption names the plug-in's file, the
// game module record the executable's.

#include <cstdint>
#include <optional>
#include <string>

namespace diag {

// GetModuleFileNameW, as a seam.
class ModuleFileNameReader {
public:
    virtual ~ModuleFileNameReader() = default;

    // Fills a_buffer of a_size characters with a_module's file name and returns how many it
    // wrote; a_size when the name was cut short, 0 on failure.
    virtual std::uint32_t Read(void* a_module, wchar_t* a_buffer, std::uint32_t a_size) noexcept = 0;
};

// The system's reader: one object, never destroyed.
[[nodiscard]] ModuleFileNameReader& SystemModuleFileNameReader() noexcept;

// a_module's file name through a_reader, whatever its length: the buffer starts at 260
// characters and is doubled while the name fills it, up to 65,536 characters. Nothing on
// failure. May throw std::bad_alloc.
[[nodiscard]] std::optional<std::wstring> ReadModuleFileName(ModuleFileNameReader& a_reader, void* a_module);

// The file name of a_module (an HMODULE; null for the process's executable) through the
// system's reader, or nothing. May throw std::bad_alloc.
[[nodiscard]] std::optional<std::wstring> ModuleFileName(void* a_module);

}  // namespace diag
