#pragma once
// Memory for the game's objects that go away: each block sits on pages of its own, and when the
// game frees it the pages become inaccessible and are never handed out again. A later use by a
// plug-in faults at once, and the fault is reported as what it is instead of reading whatever
// would lie there.

#include <cstddef>
#include <string>
#include <vector>

namespace hostgame::detail {

// Names the part of a freed block that an address falls in, e.g. "its movie root"; a_offset
// counts from the block's start. Called on the faulting thread.
using DescribePart = std::string (*)(std::size_t a_offset);

// A zeroed block of a_size bytes on pages of its own. Never null (throws std::bad_alloc).
void* AllocateGuarded(std::size_t a_size);

// Frees a block from AllocateGuarded: its pages become inaccessible and stay reserved, so no
// later block reuses the addresses. a_owner and a_describe name it in the fault report.
void FreeGuarded(void* a_block, std::size_t a_size, std::string a_owner, DescribePart a_describe);

// Reads the first byte of a game object a plug-in called, once the call holds the world's lock:
// when the object was freed while the call waited for the lock, this faults and is reported as
// the plug-in's use of what was freed, as a use a moment later would be.
void TouchGuarded(const void* a_object) noexcept;

// Blocks on pages of their own for what one owner hands out over one life (the values a menu's
// movie hands out in one showing): a block given back is handed out again to a later one that
// fits, and every block, taken or given back, is freed at once with the owner. Not thread-safe:
// the owner's lock guards it. Blocks it holds when it is destroyed stay as they are.
class GuardedPool {
public:
    GuardedPool() = default;
    GuardedPool(const GuardedPool&) = delete;
    GuardedPool& operator=(const GuardedPool&) = delete;

    // A zeroed block of at least a_size bytes; a_describe names its parts once it is freed.
    // Throws std::bad_alloc.
    void* Take(std::size_t a_size, DescribePart a_describe);

    // A block from Take may be handed out again. Any other address is ignored.
    void GiveBack(const void* a_block) noexcept;

    // Frees every block (FreeGuarded, named by a_owner in the fault report) and starts empty. A
    // block that cannot be noted down for lack of memory stays as it was, alive.
    void FreeAll(const std::string& a_owner) noexcept;

private:
    struct Block {
        void* address;
        std::size_t size;
        DescribePart describe;
        bool taken;
    };
    std::vector<Block> m_blocks;
};

// Installs, once per process, the handler that recognises a fault on a freed block: it writes
// "game: error: the plug-in used the menu ... after the game freed it ..." to stderr and ends the
// process with hostbase::ExitCode::kFreedMenu. Faults anywhere else go on to the next handler.
void InstallFreedUseHandler();

}  // namespace hostgame::detail
