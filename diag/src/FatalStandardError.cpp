// The native build's own fatal reporter: the critical line, then the report's text on standard
// error; and the end of the process.

#include <cstdio>
#include <cstdlib>
#include <string>

#include <spdlog/common.h>

#include "diag/Fatal.h"
#include "diag/Log.h"

namespace diag {
namespace {

class StandardErrorReporter final : public FatalReporter {
public:
    void Report(std::string_view a_message, diag::source_location a_where) noexcept override
    {
        WriteVerbatim(spdlog::level::critical, a_message, a_where);
        std::string text;
        try {
            text = detail::FatalText(a_where.file_name(), a_where.line(), a_message);
        } catch (...) {
            // Out of memory: the message alone is shown.
        }
        const std::string_view shown = text.empty() ? a_message : std::string_view(text);
        std::fprintf(stderr, "%.*s\n", static_cast<int>(shown.size()), shown.data());
        std::fflush(stderr);
    }
};

}  // namespace

FatalReporter& SystemFatalReporter() noexcept
{
    // Never destroyed: a report may come from a static destructor.
    static StandardErrorReporter* const reporter = new StandardErrorReporter();
    return *reporter;
}

void detail::EndProcess() noexcept
{
    std::_Exit(1);
}

}  // namespace diag
