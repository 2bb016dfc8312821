/*
 * Buffers log messages in a custom spdlog sink and hands out copies of them. Logging threads
 * append while the base sink holds its mutex, and Snapshot and Clear take that same mutex, so a
 * reader never meets a half-made change.
 */
#include "LogCapture.h"

#include <cstdio>
#include <mutex>

#include <spdlog/sinks/base_sink.h>

namespace kestrova::testing {

struct LogCapture::Sink final : spdlog::sinks::base_sink<std::mutex> {
    std::vector<LogLine> lines;

    std::vector<LogLine> Snapshot()
    {
        const std::lock_guard lock(mutex_);
        return lines;
    }
    void Clear()
    {
        const std::lock_guard lock(mutex_);
        lines.clear();
    }

protected:
    // Called with spdlog's mutex_ held.
    void sink_it_(const spdlog::details::log_msg& a_msg) override
    {
        // The payload is only a view into the message being logged, so its text is copied to
        // outlive this call.
        lines.push_back({a_msg.level, std::string(a_msg.payload.data(), a_msg.payload.size())});
        if (a_msg.level >= spdlog::level::critical) {
            std::fprintf(stderr, "critical: %s\n", lines.back().text.c_str());
        }
    }
    void flush_() override {}
};

LogCapture::LogCapture() : m_sink(std::make_shared<Sink>()), m_previous(spdlog::default_logger())
{
    auto logger = std::make_shared<spdlog::logger>("capture", m_sink);
    logger->set_level(spdlog::level::trace);
    spdlog::set_default_logger(std::move(logger));
}

LogCapture::~LogCapture() noexcept
{
    spdlog::set_default_logger(m_previous);
}

std::vector<LogLine> LogCapture::Lines() const
{
    return m_sink->Snapshot();
}

std::vector<std::string> LogCapture::Texts() const
{
    std::vector<std::string> texts;
    // The snapshot is a temporary copy that lives until the loop ends, so moving its texts out
    // leaves the sink's lines intact.
    for (LogLine& line : m_sink->Snapshot()) {
        texts.push_back(std::move(line.text));
    }
    return texts;
}

void LogCapture::Clear()
{
    m_sink->Clear();
}

}  // namespace kestrova::testing
