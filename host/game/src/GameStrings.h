#pragma once
// The game-string services: a plug-in's handles filled with texts of the game's pool
// (StringPool.h) and emptied again, each counted in the world's ledger while it is held.

#include <cstdint>

#include "RE/Menus.h"

namespace hostgame::detail {

// MakeGameString: fills a zeroed a_string with the pooled a_text; counted until released.
RE::GameString* MakeGameStringService(RE::GameString* a_string, const char* a_text,
                                      std::uint32_t a_flags) noexcept;

// ReleaseGameString: empties a_string; an empty handle names nothing to give back.
void ReleaseGameStringService(RE::GameString* a_string) noexcept;

}  // namespace hostgame::detail
