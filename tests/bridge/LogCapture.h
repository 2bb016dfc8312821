/*
 * Swaps spdlog's default logger for one whose sink keeps each entry as a level and its bare
 * message, so tests compare logs without times or line patterns. Constructing a capture installs
 * it and destroying it puts the earlier logger back, so nested captures must end in reverse order.
 * Logging threads and readers share one list behind a lock.
 */
#pragma once
// Collects the plug-in's log lines in memory while a test runs: installed as the default logger
// for the capture's lifetime, the previous default logger restored afterwards.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/sinks/base_sink.h>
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
    LogCapture() : m_sink(std::make_shared<Sink>()), m_previous(spdlog::default_logger())
    {
        auto logger = std::make_shared<spdlog::logger>("capture", m_sink);
        // Debug and trace entries stop at the logger, so expected lists hold info and above only.
        logger->set_level(spdlog::level::info);
        spdlog::set_default_logger(std::move(logger));
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    ~LogCapture() { spdlog::set_default_logger(m_previous); }

    [[nodiscard]] std::vector<LogLine> Lines() const
    {
        // The copy is made under the lock, so a caller can walk it while other threads log.
        const std::lock_guard lock(m_sink->linesLock);
        return m_sink->lines;
    }
    [[nodiscard]] std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const LogLine& line : Lines()) {
            texts.push_back(line.text);
        }
        return texts;
    }
    void Clear()
    {
        const std::lock_guard lock(m_sink->linesLock);
        m_sink->lines.clear();
    }

private:
    struct Sink final : spdlog::sinks::base_sink<std::mutex> {
        void sink_it_(const spdlog::details::log_msg& a_msg) override
        {
            // The base class holds its own mutex here, but Lines and Clear do not take that one;
            // this lock keeps them apart from a writer.
            const std::lock_guard lock(linesLock);
            lines.push_back({a_msg.level, std::string(a_msg.payload.data(), a_msg.payload.size())});
        }
        void flush_() override {}

        std::mutex linesLock;
        std::vector<LogLine> lines;
    };

    std::shared_ptr<Sink> m_sink;
    std::shared_ptr<spdlog::logger> m_previous;
};

inline LogLine Info(std::string a_text) { return {spdlog::level::info, std::move(a_text)}; }
inline LogLine Warn(std::string a_text) { return {spdlog::level::warn, std::move(a_text)}; }
inline LogLine Error(std::string a_text) { return {spdlog::level::err, std::move(a_text)}; }

}  // namespace kestrova::testing
