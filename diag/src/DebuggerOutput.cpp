#include "diag/DebuggerSink.h"

#include <windows.h>

namespace diag {
namespace {

bool IsAttached() noexcept
{
    return ::IsDebuggerPresent() != FALSE;
}

void Write(const char* a_line) noexcept
{
    ::OutputDebugStringA(a_line);
}

}  // namespace

DebuggerOutput SystemDebuggerOutput() noexcept
{
    return {&IsAttached, &Write};
}

}  // namespace diag
