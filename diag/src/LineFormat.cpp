/*
 * Builds the formatter that InstallLogger puts on the loggers: the shared line pattern and line
 * end, with times in local time.
 */
#include "diag/LineFormat.h"

#include <string>

#include <spdlog/pattern_formatter.h>

namespace diag {

std::unique_ptr<spdlog::formatter> MakeLineFormatter()
{
    return std::make_unique<spdlog::pattern_formatter>(std::string(kLinePattern),
                                                       spdlog::pattern_time_type::local,
                                                       std::string(kLineEnd));
}

}  // namespace diag
