#pragma once
// How one entry of the log reads, in the file and in the debugger output alike:
//   [09:14:03.027] [ 812 ] [C] failed to create shared mapping<CR><LF>
// Needs no operating system.

#include <memory>
#include <string_view>

#include <spdlog/formatter.h>

namespace diag {

// Local time with milliseconds, the thread id centred in five columns, the level letter, the text.
inline constexpr std::string_view kLinePattern = "[%T.%e] [%=5t] [%L] %v";
inline constexpr std::string_view kLineEnd = "\r\n";

// A new formatter of kLinePattern in local time, each entry ended by kLineEnd. Never null; may
// throw std::bad_alloc.
[[nodiscard]] std::unique_ptr<spdlog::formatter> MakeLineFormatter();

}  // namespace diag
