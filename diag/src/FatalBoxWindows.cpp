// The Windows build's own fatal reporter: the critical line, then the message box; and the end of
// the process.

#include <cstdlib>
#include <filesystem>
#include <optional>

#include <windows.h>

#include <spdlog/common.h>

#include "diag/Fatal.h"
#include "diag/Log.h"
#include "diag/ModuleFileName.h"
#include "diag/OwnModule.h"
#include "diag/Utf.h"

namespace diag {
namespace {

constexpr const wchar_t* kEncodingError = L"<character encoding error>";

// The own module's file name without its folder, or nothing (the box then has the system's caption).
std::optional<std::wstring> Caption()
{
    const HMODULE module = OwnModule();
    if (module == nullptr) {
        return std::nullopt;
    }
    const auto path = ModuleFileName(module);
    if (!path) {
        return std::nullopt;
    }
    auto name = std::filesystem::path(*path).filename().wstring();
    if (name.empty()) {
        return std::nullopt;
    }
    return name;
}

class FatalBox final : public FatalReporter {
public:
    void Report(std::string_view a_message, diag::source_location a_where) noexcept override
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
        WriteVerbatim(spdlog::level::critical, a_message, a_where);

        // Blocks this thread until the player closes the box; other threads run on until the end.
        ::MessageBoxW(nullptr, boxText, caption ? caption->c_str() : nullptr, detail::FatalBoxStyle());
    }
};

}  // namespace

namespace detail {

std::wstring FatalBoxText(std::string_view a_file, std::uint_least32_t a_line,
                          std::string_view a_message)
{
    auto wide = Utf8ToWide(FatalText(a_file, a_line, a_message));
    return wide ? std::move(*wide) : std::wstring(kEncodingError);
}

unsigned FatalBoxStyle() noexcept
{
    // MB_SYSTEMMODAL makes the box a topmost window, in front of a full-screen game; the
    // foreground flag asks for the keyboard too. Still one OK button and no icon.
    return MB_OK | MB_SYSTEMMODAL | MB_SETFOREGROUND;
}

void EndProcess() noexcept
{
    // Ends the game at once: no destructors, no unloading.
    ::TerminateProcess(::GetCurrentProcess(), 1);
    std::_Exit(1);
}

}  // namespace detail

FatalReporter& SystemFatalReporter() noexcept
{
    // Never destroyed: a report may come from a static destructor.
    static FatalBox* const box = new FatalBox();
    return *box;
}

}  // namespace diag
