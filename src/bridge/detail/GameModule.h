#pragma once
// The one system query of the fuel request command's log lines, as a seam, so that the rest of the
// command's work needs no operating system.

#include <cstdint>

namespace kestrova::detail {

class GameModule {
public:
    virtual ~GameModule() = default;

    // GetModuleHandleA("Starfield.exe"): that module's base address in this process, or 0 when
    // there is none. Asked anew at every call.
    virtual std::uint64_t Base() noexcept = 0;
};

// The system's: one object, never destroyed. Windows only.
GameModule& SystemGameModule() noexcept;

}  // namespace kestrova::detail
