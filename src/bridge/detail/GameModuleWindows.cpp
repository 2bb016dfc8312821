#include "bridge/detail/GameModule.h"

#include <windows.h>

namespace kestrova::detail {

std::uint64_t GameModuleBase() noexcept
{
    return reinterpret_cast<std::uintptr_t>(::GetModuleHandleA("Starfield.exe"));
}

}  // namespace kestrova::detail
