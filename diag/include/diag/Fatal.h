#pragma once
// The fatal error report: a message box, a critical log line, then the end of the game process.

#include <cstdint>
#include <optional>
#include "diag/SourceLocation.h"
#include <string>
#include <string_view>

namespace diag {

// Shows "<shortened source path>(<line>): <a_message>" in a message box captioned with the
// plug-in's module file name, after writing a_message unchanged (braces are not placeholders) at
// critical level; then ends the process with exit code 1. Never returns; callable on any thread.
[[noreturn]] void report_fatal(std::string_view a_message,
                               diag::source_location a_where = diag::source_location::current()) noexcept;

namespace detail {

// The box text "<shortened a_file>(<a_line>): <a_message>" in UTF-16, or
// "<character encoding error>" when the text is not valid UTF-8. May throw std::bad_alloc.
[[nodiscard]] std::wstring FatalBoxText(std::string_view a_file, std::uint_least32_t a_line,
                                        std::string_view a_message);

// Reads a module's file name the way GetModuleFileNameW hands it out: a_read fills a buffer of
// a_size characters and returns how many it wrote, a_size when the name was cut short, 0 on
// failure. The buffer starts at 260 characters and is doubled while the name fills it. Nothing
// on failure. May throw std::bad_alloc.
using ModuleFileNameReader = std::uint32_t (*)(void* a_module, wchar_t* a_buffer,
                                               std::uint32_t a_size) noexcept;
[[nodiscard]] std::optional<std::wstring> ReadModuleFileName(ModuleFileNameReader a_read,
                                                             void* a_module);

}  // namespace detail
}  // namespace diag
