#pragma once
// What every fuzz target shares: a check that ends the run as a finding, and the log lines of the
// code under test kept in memory instead of written to standard output.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

namespace fuzzing {

// A broken expectation: named on standard error, then abort(), which libFuzzer reports as a
// crash and saves the input for.
[[noreturn]] inline void Fail(std::string_view a_what, std::string_view a_detail = {})
{
    std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(a_what.size()), a_what.data());
    if (!a_detail.empty()) {
        std::fprintf(stderr, "  %.*s\n", static_cast<int>(a_detail.size()), a_detail.data());
    }
    std::abort();
}

inline void Require(bool a_holds, std::string_view a_what, std::string_view a_detail = {})
{
    if (!a_holds) {
        Fail(a_what, a_detail);
    }
}

struct LoggedLine {
    spdlog::level::level_enum level;
    std::string text;
};

// The default logger for the whole run: keeps the lines since the last Take(). Fuzz targets run
// on one thread, so the sink needs no lock.
class LogLines {
public:
    static LogLines& Install()
    {
        static LogLines lines;
        return lines;
    }

    // The lines written since the previous call.
    std::vector<LoggedLine> Take() { return std::exchange(m_sink->lines, {}); }

private:
    struct Sink final : spdlog::sinks::base_sink<spdlog::details::null_mutex> {
        std::vector<LoggedLine> lines;

    protected:
        void sink_it_(const spdlog::details::log_msg& a_msg) override
        {
            lines.push_back({a_msg.level, std::string(a_msg.payload.data(), a_msg.payload.size())});
        }
        void flush_() override {}
    };

    LogLines() : m_sink(std::make_shared<Sink>())
    {
        auto logger = std::make_shared<spdlog::logger>("fuzz", m_sink);
        logger->set_level(spdlog::level::trace);
        spdlog::set_default_logger(std::move(logger));
    }

    std::shared_ptr<Sink> m_sink;
};

// Reads the fuzz input from the front, giving zeros once it is used up.
class InputReader {
public:
    InputReader(const std::uint8_t* a_data, std::size_t a_size) noexcept : m_data(a_data), m_size(a_size) {}

    std::uint8_t Byte() noexcept { return m_position < m_size ? m_data[m_position++] : 0; }

    template <class T>
    T Little() noexcept
    {
        T value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            value = static_cast<T>(value | static_cast<T>(static_cast<T>(Byte()) << (8 * i)));
        }
        return value;
    }

    // Whatever is left.
    std::span<const std::uint8_t> Rest() noexcept
    {
        const std::size_t start = m_position < m_size ? m_position : m_size;
        m_position = m_size;
        return {m_data + start, m_size - start};
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
};

}  // namespace fuzzing
