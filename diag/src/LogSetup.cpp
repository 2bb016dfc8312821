#include "diag/LogSetup.h"

#include <climits>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include <windows.h>

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include "OwnModule.h"
#include "SFSE/Interfaces.h"
#include "diag/LineFormat.h"
#include "diag/Log.h"

namespace diag {
namespace {

std::string Utf8(const std::filesystem::path& a_path)
{
    const auto text = a_path.u8string();
    return {reinterpret_cast<const char*>(text.data()), text.size()};
}

// The path in the ANSI code page, which is what the file sink opens files by; nothing when a
// character has no exact ANSI spelling (a best-fit stand-in would name another file).
std::optional<std::string> ToAnsi(std::wstring_view a_text)
{
    if (a_text.empty()) {
        return std::string{};
    }
    if (a_text.size() > static_cast<std::size_t>(INT_MAX)) {
        return std::nullopt;
    }
    // UTF-8 as the ANSI code page takes no best-fit flag and reports bad input by failing.
    const bool utf8 = ::GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    const int wideLength = static_cast<int>(a_text.size());
    const int length = ::WideCharToMultiByte(CP_ACP, flags, a_text.data(), wideLength, nullptr, 0,
                                             nullptr, utf8 ? nullptr : &usedDefault);
    if (length <= 0 || usedDefault != FALSE) {
        return std::nullopt;
    }
    std::string ansi(static_cast<std::size_t>(length), '\0');
    if (::WideCharToMultiByte(CP_ACP, flags, a_text.data(), wideLength, ansi.data(), length, nullptr,
                              utf8 ? nullptr : &usedDefault) != length ||
        usedDefault != FALSE) {
        return std::nullopt;
    }
    return ansi;
}

// The name field of the plug-in's own exported version record, up to its first NUL.
std::optional<std::string> OwnPluginName()
{
    const HMODULE module = detail::OwnModule();
    if (module == nullptr) {
        return std::nullopt;
    }
    const auto* record = reinterpret_cast<const SFSEPluginVersionData*>(
        ::GetProcAddress(module, "SFSEPlugin_Version"));
    if (record == nullptr) {
        return std::nullopt;
    }
    const char* name = record->pluginName;
    return std::string(name, ::strnlen(name, sizeof(record->pluginName)));
}

long QueryDocuments(wchar_t** a_path) noexcept
{
    return ::SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, a_path);
}

void ReleaseTaskMemory(void* a_memory) noexcept
{
    ::CoTaskMemFree(a_memory);
}

}  // namespace

namespace detail {

LogFile OpenLogFile(const std::filesystem::path& a_folder, std::string_view a_fileName) noexcept
{
    try {
        auto ansiPath = ToAnsi(a_folder.native());
        if (!ansiPath) {
            return {nullptr, fmt::format("the log folder {} cannot be written in the ANSI code page",
                                         Utf8(a_folder))};
        }
        if (!ansiPath->empty() && ansiPath->back() != '\\' && ansiPath->back() != '/') {
            ansiPath->push_back('\\');
        }
        ansiPath->append(a_fileName);
        // The sink creates the missing folders, then empties the file so it holds this run alone.
        return {std::make_shared<spdlog::sinks::basic_file_sink_mt>(*ansiPath, true), {}};
    } catch (const std::exception& e) {
        try {
            return {nullptr, fmt::format("failed to open the log file: {}", e.what())};
        } catch (...) {
        }
    } catch (...) {
    }
    return {nullptr, "failed to open the log file"};
}

std::optional<std::filesystem::path> LogDirectory(const KnownFolderQuery& a_query)
{
    wchar_t* documents = nullptr;
    const long result = a_query.documents(&documents);
    if (FAILED(result) || documents == nullptr) {
        diag::error("failed to get known folder path");
        a_query.release(documents);
        return std::nullopt;
    }
    std::optional<std::filesystem::path> folder;
    try {
        folder = std::filesystem::path(documents) / L"My Games\\Starfield\\SFSE\\Logs";
    } catch (...) {
        a_query.release(documents);
        throw;
    }
    a_query.release(documents);
    return folder;
}

}  // namespace detail

void SetUpLog() noexcept
{
    try {
        const auto folder = SFSE::log::log_directory();
        if (!folder) {
            return;
        }
        const auto name = OwnPluginName();
        detail::LogFile file =
            name ? detail::OpenLogFile(*folder, fmt::format("{}.log", *name))
                 : detail::LogFile{nullptr,
                                   "the plug-in's own module exports no \"SFSEPlugin_Version\""};
        detail::InstallLogger(std::move(file), SystemDebuggerOutput());
    } catch (...) {
        // Only memory can run out before the logger is installed; the plug-in goes on without it.
    }
}

}  // namespace diag

namespace SFSE::log {

std::optional<std::filesystem::path> log_directory()
{
    return diag::detail::LogDirectory({&diag::QueryDocuments, &diag::ReleaseTaskMemory});
}

}  // namespace SFSE::log
