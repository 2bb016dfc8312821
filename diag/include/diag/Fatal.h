#pragma once
// The fatal error report: the reporter tells of the error (in the game, a message box), then the
// process ends.

#include <cstdint>
#include <string>
#include <string_view>

#include "diag/SourceLocation.h"

namespace diag {

// What tells of a fatal error, as a seam: the build's own (SystemFatalReporter), or a test
// program's, which has nobody to close a box.
class FatalReporter {
public:
    virtual ~FatalReporter() = default;

    // Tells of a_message, raised at a_where, on the reporting thread. report_fatal ends the process
    // with exit code 1 when this returns, so it may as well end the process itself.
    virtual void Report(std::string_view a_message, diag::source_location a_where) noexcept = 0;
};

// The build's own reporter, one object never destroyed. Both write a_message unchanged (braces are
// not placeholders) at critical level first. The Windows build's then shows "<shortened source
// path>(<line>): <a_message>" in a message box captioned with the plug-in's module file name,
// system-modal and taking the foreground, so that it is not left behind a full-screen game, and
// waits until it is closed; the native build's writes that text as one line on standard error.
[[nodiscard]] FatalReporter& SystemFatalReporter() noexcept;

// Makes a_reporter, which must live to the end of the process, the one report_fatal uses, and
// returns the one used before (SystemFatalReporter() until another was set). Safe on any thread;
// a report already running keeps the reporter it started with.
FatalReporter& SetFatalReporter(FatalReporter& a_reporter) noexcept;

// Reports a_message through the reporter set, then ends the process with exit code 1 (in the
// Windows build through TerminateProcess: no destructors, no unloading). Never returns; callable on
// any thread (that thread waits in the report, the others run on until the process ends).
[[noreturn]] void report_fatal(std::string_view a_message,
                               diag::source_location a_where = diag::source_location::current()) noexcept;

namespace detail {

// The report's text "<shortened a_file>(<a_line>): <a_message>". May throw std::bad_alloc.
[[nodiscard]] std::string FatalText(std::string_view a_file, std::uint_least32_t a_line,
                                    std::string_view a_message);

// Ends the process at once with exit code 1. Defined with each build's own reporter.
[[noreturn]] void EndProcess() noexcept;

// The box text: FatalText in UTF-16, or "<character encoding error>" when the text is not valid
// UTF-8. May throw std::bad_alloc. Windows build only.
[[nodiscard]] std::wstring FatalBoxText(std::string_view a_file, std::uint_least32_t a_line,
                                        std::string_view a_message);

// The style of the box: one OK button, no icon, system-modal (a topmost window) and taking the
// foreground. Windows build only.
[[nodiscard]] unsigned FatalBoxStyle() noexcept;

}  // namespace detail
}  // namespace diag
