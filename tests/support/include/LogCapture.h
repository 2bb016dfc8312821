#pragma once
// Collects the log lines written while a test runs, in memory: installed as spdlog's default
// logger for the capture's lifetime (every level, trace and up), the previous default logger
// restored afterwards. A critical line is also printed on standard error as it arrives: a fatal
// report ends the process next, and ctest then shows why. Needs no operating system.

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/spdlog.h>

namespace kestrova::testing {

struct LogLine {
    spdlog::level::level_enum level;
    std::string text;
    friend bool operator==(const LogLine&, const LogLine&) = default;
};

inline std::ostream& operator<<(std::ostream& a_out, const LogLine& a_line)
{
    return a_out << '[' << spdlog::level::to_short_c_str(a_line.level) << "] " << a_line.text;
}

class LogCapture {
public:
    LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    ~LogCapture() noexcept;

    // The lines so far, in the order they were written; safe while other threads log.
    [[nodiscard]] std::vector<LogLine> Lines() const;
    [[nodiscard]] std::vector<std::string> Texts() const;
    void Clear();

private:
    struct Sink;
    std::shared_ptr<Sink> m_sink;
    std::shared_ptr<spdlog::logger> m_previous;
};

inline LogLine Info(std::string_view a_text) { return {spdlog::level::info, std::string(a_text)}; }
inline LogLine Warn(std::string_view a_text) { return {spdlog::level::warn, std::string(a_text)}; }
inline LogLine Error(std::string_view a_text) { return {spdlog::level::err, std::string(a_text)}; }

}  // namespace kestrova::testing
