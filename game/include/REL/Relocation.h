#pragma once
// Game addresses by address identifier.

#include <cstdint>

namespace REL {

// The game address of an identifier: the game module's base plus the offset the address library
// gives for it. The first call loads the address library. Returns only on success: every failure
// (no file, a damaged file, an unknown identifier) ends the game with a fatal report.
std::uintptr_t address_of_id(std::uint64_t a_id);

}  // namespace REL
