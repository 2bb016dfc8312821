#pragma once
// A module's file name, whatever its length: the fatal box's caption names the plug-in's file, the
// game module record the executable's.

#include <cstdint>
#include <optional>
#include <string>

namespace diag {

// Reads a module's file name the way GetModuleFileNameW hands it out: a_read fills a buffer of
// a_size characters and returns how many it wrote, a_size when the name was cut short, 0 on
// failure. The buffer starts at 260 characters and is doubled while the name fills it, up to
// 65,536 characters. Nothing on failure. May throw std::bad_alloc.
using ModuleFileNameReader = std::uint32_t (*)(void* a_module, wchar_t* a_buffer,
                                               std::uint32_t a_size) noexcept;
[[nodiscard]] std::optional<std::wstring> ReadModuleFileName(ModuleFileNameReader a_read,
                                                             void* a_module);

// The file name of a_module (an HMODULE; null for the process's executable) through
// GetModuleFileNameW, or nothing. May throw std::bad_alloc.
[[nodiscard]] std::optional<std::wstring> ModuleFileName(void* a_module);

}  // namespace diag
