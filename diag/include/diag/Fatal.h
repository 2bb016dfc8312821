#pragma once
// The fatal error report: a message box, a critical log line, then the end of the game process.

#include <source_location>
#include <string_view>

namespace diag {

// Shows "<shortened source path>(<line>): <a_message>" in a message box captioned with the
// plug-in's module file name, after writing a_message unchanged (braces are not placeholders) at
// critical level; then ends the process with exit code 1. Never returns; callable on any thread.
[[noreturn]] void report_fatal(std::string_view a_message,
                               std::source_location a_where = std::source_location::current()) noexcept;

}  // namespace diag
