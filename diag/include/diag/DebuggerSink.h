#pragma once
// The log's second sink: every entry also goes to the debugger output, but only while a debugger
// is attached. The sink itself needs no operating system; the system's calls come in through the
// DebuggerOutput seam.

#include <mutex>

#include <spdlog/sinks/base_sink.h>

namespace diag {

// The two system calls of the debugger output, as a seam.
class DebuggerOutput {
public:
    virtual ~DebuggerOutput() = default;

    // IsDebuggerPresent: whether a debugger is attached now.
    virtual bool IsAttached() noexcept = 0;
    // OutputDebugStringA: hands one formatted entry, NUL-terminated, to the debugger.
    virtual void Write(const char* a_line) noexcept = 0;
};

// The system's debugger output: one object, never destroyed. Defined with the Windows build only.
[[nodiscard]] DebuggerOutput& SystemDebuggerOutput() noexcept;

// A mutex-guarded sink that asks for a debugger before every entry and formats and writes the entry
// only when one is attached. a_output must outlive the sink.
class DebuggerSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit DebuggerSink(DebuggerOutput& a_output) noexcept : m_output(a_output) {}

protected:
    void sink_it_(const spdlog::details::log_msg& a_msg) override
    {
        // Asked for every entry: a debugger may attach or leave at any time.
        if (!m_output.IsAttached()) {
            return;
        }
        spdlog::memory_buf_t line;
        formatter_->format(a_msg, line);
        line.push_back('\0');
        m_output.Write(line.data());
    }

    void flush_() override {}

private:
    DebuggerOutput& m_output;
};

}  // namespace diag
