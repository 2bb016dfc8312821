#pragma once
// The plug-in's log: one logger "Global" on the file <Documents>\My Games\Starfield\SFSE\Logs\
// <plug-in name>.log (emptied at each start) and the debugger output.

#include <filesystem>
#include <optional>

namespace diag {

// Run once, first thing in SFSE::Init, on the loading thread. Makes "Global" the default logger.
// Without a Documents folder nothing is set up; when the file cannot be opened the log goes on
// with the debugger output alone. Never throws.
void SetUpLog() noexcept;

}  // namespace diag

namespace SFSE::log {

// <Documents>\My Games\Starfield\SFSE\Logs, or nothing (logged) when the Documents folder is
// unknown.
std::optional<std::filesystem::path> log_directory();

}  // namespace SFSE::log
