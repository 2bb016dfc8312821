#pragma once
// The address of one of the game's functions or objects as the address library records it for a
// service. System-free.

#include <cstdint>

namespace hostgame::detail {

// A function or object pointer as the integer a ServiceAddress holds. Any thread.
inline constexpr auto AddressOf = [](auto a_pointer) noexcept { return reinterpret_cast<std::uintptr_t>(a_pointer); };

}  // namespace hostgame::detail
