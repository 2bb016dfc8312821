/*
 * Works out where the log goes and gathers what the logger needs. SetUpLog gets the folder from
 * log_directory, opens the file in it and passes the result to InstallLogger. A failure to open
 * travels as text inside LogFile, so that it can be logged once the logger exists. An unknown
 * folder ends the setup before any logger is installed.
 */
#include "diag/LogSetup.h"

#include <exception>
#include <memory>

#include <windows.h>

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include "diag/Log.h"
#include "diag/Utf.h"

namespace diag {
namespace detail {
namespace {

class SystemKnownFolders final : public KnownFolderQuery {
public:
    long Documents(wchar_t** a_path) noexcept override
    {
        return ::SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, a_path);
    }
    void Release(void* a_memory) noexcept override { ::CoTaskMemFree(a_memory); }
};

}  // namespace

KnownFolderQuery& SystemKnownFolderQuery() noexcept
{
    static SystemKnownFolders* const query = new SystemKnownFolders();
    return *query;
}

LogFile OpenLogFile(const std::filesystem::path& a_folder, std::string_view a_fileName) noexcept
{
    try {
        const auto name = Utf8ToWide(a_fileName);
        if (!name) {
            return {nullptr, "the log file's name is not UTF-8"};
        }
        std::wstring path = a_folder.native();
        // Adds a separator only where one is missing: "C:\Logs" and "C:\Logs\" both lead to
        // "C:\Logs\a.log". An empty folder gets none, since that would point at the drive's root.
        if (!path.empty() && path.back() != L'\\' && path.back() != L'/') {
            path.push_back(L'\\');
        }
        path.append(*name);
        // The sink creates the missing folders, then empties the file so it holds this run alone.
        return {std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, true), {}};
    } catch (const std::exception& e) {
        try {
            return {nullptr, fmt::format("failed to open the log file: {}", e.what())};
        } catch (...) {
        }
    } catch (...) {
    }
    return {nullptr, "failed to open the log file"};
}

std::optional<std::filesystem::path> LogDirectory(KnownFolderQuery& a_query)
{
    wchar_t* documents = nullptr;
    const long result = a_query.Documents(&documents);
    // A success code alone is not enough: building a path from a null pointer below would be
    // undefined behaviour.
    if (FAILED(result) || documents == nullptr) {
        diag::Error("failed to get known folder path");
        a_query.Release(documents);
        return std::nullopt;
    }
    std::optional<std::filesystem::path> folder;
    // Building the path can throw, which would skip the release below, so the string is released
    // here first.
    try {
        folder = std::filesystem::path(documents) / L"My Games\\Starfield\\SFSE\\Logs";
    } catch (...) {
        a_query.Release(documents);
        throw;
    }
    a_query.Release(documents);
    return folder;
}

}  // namespace detail

void SetUpLog(std::string_view a_pluginName) noexcept
{
    try {
        const auto folder = SFSE::log::log_directory();
        if (!folder) {
            return;
        }
        // An empty name would give a file called just ".log", so it becomes a failure text
        // instead.
        detail::LogFile file =
            !a_pluginName.empty()
                ? detail::OpenLogFile(*folder, fmt::format("{}.log", a_pluginName))
                : detail::LogFile{nullptr, "the plug-in has no name to name its log file after"};
        detail::InstallLogger(std::move(file), SystemDebuggerOutput());
    } catch (...) {
        // Only memory can run out before the logger is installed; the plug-in goes on without it.
    }
}

}  // namespace diag

namespace SFSE::log {

std::optional<std::filesystem::path> log_directory()
{
    return diag::detail::LogDirectory(diag::detail::SystemKnownFolderQuery());
}

}  // namespace SFSE::log
