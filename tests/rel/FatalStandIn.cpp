// The fatal report for the test programs: the message goes to standard error between markers, so
// a death test can compare it whole, and the process ends with the report's exit code 1 (no
// message box, which would wait for a click). Set before main, in every module that links it.
#include <cstdio>
#include <cstdlib>

#include "diag/Fatal.h"

namespace {

class PrintAndExit final : public diag::FatalReporter {
public:
    void Report(std::string_view a_message, diag::source_location) noexcept override
    {
        std::fprintf(stderr, "FATAL<<%.*s>>FATAL\n", static_cast<int>(a_message.size()), a_message.data());
        std::fflush(stderr);
        std::_Exit(1);
    }
};

// Never destroyed, as the reporter set must live to the end of the process.
const bool g_installed = (diag::SetFatalReporter(*new PrintAndExit()), true);

}  // namespace
