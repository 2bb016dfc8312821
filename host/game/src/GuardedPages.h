#pragma once
// Memory for the game's objects that go away: each block sits on pages of its own, and when the
// game frees it the pages become inaccessible and are never handed out again. A later use by a
// plug-in faults at once, and the fault is reported as what it is instead of reading whatever
// would lie there.

#include <cstddef>
#include <string>

namespace hostgame::detail {

// Names the part of a freed block that an address falls in, e.g. "its movie root"; a_offset
// counts from the block's start. Called on the faulting thread.
using DescribePart = std::string (*)(std::size_t a_offset);

// A zeroed block of a_size bytes on pages of its own. Never null (throws std::bad_alloc).
void* AllocateGuarded(std::size_t a_size);

// Frees a block from AllocateGuarded: its pages become inaccessible and stay reserved, so no
// later block reuses the addresses. a_owner and a_describe name it in the fault report.
void FreeGuarded(void* a_block, std::size_t a_size, std::string a_owner, DescribePart a_describe);

// Installs, once per process, the handler that recognises a fault on a freed block: it writes
// "game: error: the plug-in used the menu ... after the game freed it ..." to stderr and ends the
// process with a_exitCode. Faults anywhere else go on to the next handler.
void InstallFreedUseHandler(int a_exitCode);

}  // namespace hostgame::detail
