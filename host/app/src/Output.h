#pragma once
// The host's output: lines on standard output and standard error, each written whole, and the
// quiet of repeat with the complaints already shown while quiet. Needs no operating system.

#include <map>
#include <cstddef>
#include <string>
#include <string_view>
#include <thread>

#include "diag/Mutex.h"

namespace hostapp {

// a_line and a line end on standard output (Out) or standard error (Err), written whole and
// flushed at once: plug-ins write to the same console through their own runtime, several game
// threads print, and the order of lines is what the tests read. Any thread; the stream's lock is
// taken last (also under the world's lock and under every lock of the interpreter's).
void Out(const std::string& a_line);
void Err(const std::string& a_line);

// Whether the commands running on a thread print: a repeat makes its thread quiet while it runs.
// Any thread.
class Output {
public:
    using Writer = void (*)(const std::string& a_line);

    // The lines go to a_out (standard output) and a_err (standard error).
    explicit Output(Writer a_out = &Out, Writer a_err = &Err) : m_out(a_out), m_err(a_err) {}

    // a_line on standard output.
    void Print(const std::string& a_line) const { m_out(a_line); }
    // a_line on standard error, every time.
    void Error(const std::string& a_line) const { m_err(a_line); }

    // Quiet is a matter of the calling thread: +1 as a repeat begins, -1 as it ends.
    void SetQuiet(int a_change) KESTROVA_EXCLUDES(m_lock);
    [[nodiscard]] bool Quiet() KESTROVA_EXCLUDES(m_lock);

    // a_line on standard error the first time that line comes, on any thread, quiet or not; later
    // copies are only counted, so a note or complaint that a loop or a together block repeats
    // thousands of times is shown once.
    void Once(const std::string& a_line) KESTROVA_EXCLUDES(m_lock);

    // "host: note repeated N times: LINE" on standard error for each line Once took more than
    // once (N copies in all), in the order of their text; at the end of the run.
    void ReportRepeats() KESTROVA_EXCLUDES(m_lock);

private:
    [[nodiscard]] bool QuietHere() KESTROVA_REQUIRES(m_lock);

    const Writer m_out;
    const Writer m_err;
    kestrova::Mutex m_lock;
    std::map<std::thread::id, int> m_quietDepth KESTROVA_GUARDED_BY(m_lock);
    std::map<std::string, std::size_t, std::less<>> m_copies KESTROVA_GUARDED_BY(m_lock);  // of each Once line
};

}  // namespace hostapp
