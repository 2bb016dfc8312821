/*
 * Writes each line whole under one lock shared by both streams, and keeps two tables under a
 * second lock: quiet depth per thread and copies per note.
 */
#include "Output.h"

#include <cstdio>
#include <string>

namespace hostapp {
namespace {

kestrova::Mutex g_streamLock;

void WriteLine(std::FILE* a_stream, const std::string& a_line)
{
    const kestrova::MutexLock guard(g_streamLock);
    std::fwrite(a_line.data(), 1, a_line.size(), a_stream);
    std::fputc('\n', a_stream);
    std::fflush(a_stream);
}

}  // namespace

void Out(const std::string& a_line) { WriteLine(stdout, a_line); }

void Err(const std::string& a_line) { WriteLine(stderr, a_line); }

void Output::SetQuiet(int a_change)
{
    const kestrova::MutexLock guard(m_lock);
    // A depth, not a flag: after +1, +1 and -1 the thread is at 1 and still quiet.
    m_quietDepth[std::this_thread::get_id()] += a_change;
}

bool Output::Quiet()
{
    const kestrova::MutexLock guard(m_lock);
    return QuietHere();
}

bool Output::QuietHere()
{
    const auto found = m_quietDepth.find(std::this_thread::get_id());
    return found != m_quietDepth.end() && found->second > 0;
}

void Output::Once(const std::string& a_line)
{
    const kestrova::MutexLock guard(m_lock);
    // Counting and first showing happen under one lock; a fifth copy only raises the count to 5.
    if (++m_copies[a_line] == 1) {
        m_err(a_line);
    }
}

void Output::ReportRepeats()
{
    const kestrova::MutexLock guard(m_lock);
    for (const auto& [line, copies] : m_copies) {
        if (copies > 1) {
            m_err("host: note repeated " + std::to_string(copies) + " times: " + line);
        }
    }
}

}  // namespace hostapp
