#include "diag/Fatal.h"

#include <climits>
#include <cstdlib>
#include <filesystem>

#include <windows.h>

#include <spdlog/common.h>

#include "OwnModule.h"
#include "diag/Log.h"
#include "diag/SourcePath.h"

namespace diag {
namespace {

constexpr const wchar_t* kEncodingError = L"<character encoding error>";

std::uint32_t ModuleFileName(void* a_module, wchar_t* a_buffer, std::uint32_t a_size) noexcept
{
    return ::GetModuleFileNameW(static_cast<HMODULE>(a_module), a_buffer, a_size);
}

// The own module's file name without its folder, or nothing (the box then has the system's caption).
std::optional<std::wstring> Caption()
{
    const HMODULE module = detail::OwnModule();
    if (module == nullptr) {
        return std::nullopt;
    }
    const auto path = detail::ReadModuleFileName(&ModuleFileName, module);
    if (!path) {
        return std::nullopt;
    }
    auto name = std::filesystem::path(*path).filename().wstring();
    if (name.empty()) {
        return std::nullopt;
    }
    return name;
}

}  // namespace

namespace detail {

std::wstring FatalBoxText(std::string_view a_file, std::uint_least32_t a_line,
                          std::string_view a_message)
{
    const std::string text = fmt::format("{}({}): {}", ShortenSourcePath(a_file), a_line, a_message);
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        return kEncodingError;
    }
    const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                             static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) {
        return kEncodingError;
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                              static_cast<int>(text.size()), wide.data(), length) != length) {
        return kEncodingError;
    }
    return wide;
}

std::optional<std::wstring> ReadModuleFileName(ModuleFileNameReader a_read, void* a_module)
{
    // Far beyond the longest path Windows allows; a reader that always fills the buffer stops here.
    constexpr std::uint32_t kLargestBuffer = 1u << 16;

    std::wstring buffer(260, L'\0');
    for (;;) {
        const auto size = static_cast<std::uint32_t>(buffer.size());
        const std::uint32_t written = a_read(a_module, buffer.data(), size);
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

}  // namespace detail

void report_fatal(std::string_view a_message, diag::source_location a_where) noexcept
{
    std::wstring text;
    const wchar_t* boxText = kEncodingError;
    try {
        text = detail::FatalBoxText(a_where.file_name(), a_where.line(), a_message);
        boxText = text.c_str();
    } catch (...) {
    }

    std::optional<std::wstring> caption;
    try {
        caption = Caption();
    } catch (...) {
    }

    // Flushed at once (the flush level is info), so the line is on disk while the box is up.
    write_verbatim(spdlog::level::critical, a_message, a_where);

    // Blocks this thread until the player closes the box; other threads run on until the end.
    ::MessageBoxW(nullptr, boxText, caption ? caption->c_str() : nullptr, MB_OK);

    // Ends the game at once: no destructors, no unloading.
    ::TerminateProcess(::GetCurrentProcess(), 1);
    std::_Exit(1);
}

}  // namespace diag
