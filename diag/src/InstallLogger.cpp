// The logger "Global" itself: its sinks, level, flushing and line format. No operating system
// here (the file sink and the debugger output are handed in), so it builds natively too.

#include <memory>
#include <vector>

#include <spdlog/logger.h>
#include <spdlog/spdlog.h>

#include "diag/LineFormat.h"
#include "diag/Log.h"
#include "diag/LogSetup.h"

namespace diag::detail {

void InstallLogger(LogFile a_file, DebuggerOutput& a_debugger) noexcept
{
    try {
        std::vector<spdlog::sink_ptr> sinks;
        if (a_file.sink) {
            sinks.push_back(std::move(a_file.sink));
        }
        sinks.push_back(std::make_shared<DebuggerSink>(a_debugger));

        auto logger = std::make_shared<spdlog::logger>("Global", sinks.begin(), sinks.end());
        logger->set_level(spdlog::level::info);
        logger->flush_on(spdlog::level::info);
        spdlog::set_default_logger(std::move(logger));
        spdlog::set_formatter(MakeLineFormatter());
    } catch (...) {
        // Only memory can run out here; spdlog's built-in logger stays the default.
        return;
    }
    if (!a_file.failure.empty()) {
        diag::Error("SetUpLog: {}; the log goes to the debugger output only", a_file.failure);
    }
}

}  // namespace diag::detail
