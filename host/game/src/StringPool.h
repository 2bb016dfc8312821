#pragma once
// The game's string pool and the game-string services.

#include <cstdint>
#include <string_view>

#include "RE/Menus.h"

namespace hostgame::detail {

// The pooled copy of a_text. Pooled texts live as long as the process, so a handle or a command
// name that outlives a world still names readable text.
const char* PoolText(std::string_view a_text);

// Whether a_text is the very pointer the pool handed out for its text.
bool IsPoolText(const char* a_text);

// MakeGameString: fills a zeroed a_string with the pooled a_text; counted until released.
RE::GameString* MakeGameStringService(RE::GameString* a_string, const char* a_text,
                                      std::uint32_t a_flags) noexcept;

// ReleaseGameString: empties a_string; an empty handle names nothing to give back.
void ReleaseGameStringService(RE::GameString* a_string) noexcept;

}  // namespace hostgame::detail
