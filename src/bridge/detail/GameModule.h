#pragma once
// The one system query of the fuel request command's log lines, kept apart so that the rest of the
// command's text work needs no operating system.

#include <cstdint>

namespace kestrova::detail {

// The base address of the module "Starfield.exe" in this process, or 0 when there is none. Asked
// anew at every call.
std::uint64_t GameModuleBase() noexcept;

}  // namespace kestrova::detail
