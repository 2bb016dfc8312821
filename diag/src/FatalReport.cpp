// The reporter report_fatal uses, and the report's text. No operating system here: the build's own
// reporter and the end of the process come from FatalBoxWindows.cpp or FatalStandardError.cpp.

#include <atomic>

#include <fmt/format.h>

#include "diag/Fatal.h"
#include "diag/SourcePath.h"

namespace diag {
namespace {

// Null until a reporter is set: the build's own. Constant-initialised, so a test program may set
// its reporter from a static initialiser.
std::atomic<FatalReporter*> g_reporter{nullptr};

FatalReporter& OrSystem(FatalReporter* a_reporter) noexcept
{
    return a_reporter != nullptr ? *a_reporter : SystemFatalReporter();
}

}  // namespace

namespace detail {

std::string FatalText(std::string_view a_file, std::uint_least32_t a_line, std::string_view a_message)
{
    return fmt::format("{}({}): {}", ShortenSourcePath(a_file), a_line, a_message);
}

}  // namespace detail

FatalReporter& SetFatalReporter(FatalReporter& a_reporter) noexcept
{
    return OrSystem(g_reporter.exchange(&a_reporter));
}

void report_fatal(std::string_view a_message, diag::source_location a_where) noexcept
{
    OrSystem(g_reporter.load()).Report(a_message, a_where);
    detail::EndProcess();
}

}  // namespace diag
