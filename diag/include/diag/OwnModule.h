#pragma once
// The module this code is linked into: the plug-in DLL, or a test program.

#include <windows.h>

namespace diag {

// The module's handle, without taking a reference (the module outlives every caller). Null if the
// system cannot name it.
[[nodiscard]] HMODULE OwnModule() noexcept;

}  // namespace diag
