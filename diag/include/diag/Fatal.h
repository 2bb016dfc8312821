#pragma once
// The fatal error report: a message box, a critical log line, then the end of the game process.

#include <cstdint>
#include <string>
#include <string_view>

#include "diag/SourceLocation.h"

namespace diag {

// Shows "<shortened source path>(<line>): <a_message>" in a message box captioned with the
// plug-in's module file name, after writing a_message unchanged (braces are not placeholders) at
// critical level; then ends the process with exit code 1. The box is system-modal and takes the
// foreground, so that it is not left behind a full-screen game. Never returns; callable on any
// thread (that thread waits in the box, the others run on until the process ends).
[[noreturn]] void report_fatal(std::string_view a_message,
                               diag::source_location a_where = diag::source_location::current()) noexcept;

// What report_fatal does in place of the whole report, when one is installed: for test programs,
// which have nobody to close a box. Called on the reporting thread with the message and the
// location; should not return, and if it does the process ends with exit code 1 all the same.
using FatalReporter = void (*)(std::string_view a_message, diag::source_location a_where) noexcept;

// Installs a_reporter (null puts the box back) and returns the one installed before. Safe on any
// thread; a report already running keeps the reporter it started with.
FatalReporter SetFatalReporter(FatalReporter a_reporter) noexcept;

namespace detail {

// The box text "<shortened a_file>(<a_line>): <a_message>" in UTF-16, or
// "<character encoding error>" when the text is not valid UTF-8. May throw std::bad_alloc.
[[nodiscard]] std::wstring FatalBoxText(std::string_view a_file, std::uint_least32_t a_line,
                                        std::string_view a_message);

// The style of the box: one OK button, no icon, system-modal (a topmost window) and taking the
// foreground.
[[nodiscard]] unsigned FatalBoxStyle() noexcept;

}  // namespace detail
}  // namespace diag
