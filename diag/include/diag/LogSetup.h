#pragma once
// The plug-in's log: one logger "Global" on the file
//   <Documents>\My Games\Starfield\SFSE\Logs\<plug-in name>.log
// (emptied at each start) and the debugger output.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <spdlog/common.h>

#include "diag/DebuggerSink.h"

namespace diag {

// Run once, first thing in SFSE::Init, on the loading thread, with the plug-in's name (UTF-8: the
// name field of its version record, which SFSE::Init reads); the file is "<a_pluginName>.log".
// Makes "Global" the default logger. Without a Documents folder nothing is set up; with an empty
// name, or when the file cannot be opened, the log goes on with the debugger output alone.
// Never throws.
void SetUpLog(std::string_view a_pluginName) noexcept;

namespace detail {

// The file sink of the log, or, when there is none, why not (a text for the log).
struct LogFile {
    spdlog::sink_ptr sink;
    std::string failure;
};

// Opens a_folder\a_fileName for the log, emptied, creating missing folders. a_fileName is UTF-8;
// the whole path goes to the file sink as UTF-16, so any folder and name a player's system can
// hold will do. Fails, with the reason, when the name is not UTF-8 or the file cannot be opened.
// Never throws.
[[nodiscard]] LogFile OpenLogFile(const std::filesystem::path& a_folder,
                                  std::string_view a_fileName) noexcept;

// Makes the logger "Global" (level info, flushed at info) the default logger, with a_file's sink
// if it has one and then the debugger sink on a_debugger (which must outlive the logger), and puts
// the line format on every registered logger. A failure of a_file is then logged once. Never
// throws.
void InstallLogger(LogFile a_file, DebuggerOutput& a_debugger) noexcept;

// The Documents known folder query and the release of what it hands out, as a seam.
class KnownFolderQuery {
public:
    virtual ~KnownFolderQuery() = default;

    // SHGetKnownFolderPath for the Documents folder with no flags and no token: its result code,
    // and in a_path a string to be given back through Release whatever the result.
    virtual long Documents(wchar_t** a_path) noexcept = 0;
    // CoTaskMemFree.
    virtual void Release(void* a_memory) noexcept = 0;
};

// The system's query: one object, never destroyed. Windows only.
[[nodiscard]] KnownFolderQuery& SystemKnownFolderQuery() noexcept;

// log_directory on a given query.
[[nodiscard]] std::optional<std::filesystem::path> LogDirectory(KnownFolderQuery& a_query);

}  // namespace detail
}  // namespace diag

namespace SFSE::log {

// <Documents>\My Games\Starfield\SFSE\Logs, or nothing (logged as "failed to get known folder
// path") when the Documents folder is unknown. May throw std::bad_alloc.
std::optional<std::filesystem::path> log_directory();

}  // namespace SFSE::log
