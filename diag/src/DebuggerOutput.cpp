#include "diag/DebuggerSink.h"

#include <windows.h>

namespace diag {
namespace {

class SystemDebugger final : public DebuggerOutput {
public:
    bool IsAttached() noexcept override { return ::IsDebuggerPresent() != FALSE; }
    void Write(const char* a_line) noexcept override { ::OutputDebugStringA(a_line); }
};

}  // namespace

DebuggerOutput& SystemDebuggerOutput() noexcept
{
    // Never destroyed: the logger that holds it writes until the process ends.
    static SystemDebugger* const output = new SystemDebugger();
    return *output;
}

}  // namespace diag
