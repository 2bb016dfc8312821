#include "MsObjectModel.h"

#include <atomic>
#include <cstdio>
#include <utility>

namespace hostgame::msabi {
namespace {

std::atomic<BrokenCallHandler> g_handler{nullptr};

void Report(const std::string& a_text) noexcept
{
    if (const BrokenCallHandler handler = g_handler.load()) {
        handler(a_text);
        return;
    }
    std::fprintf(stderr, "game: error: %s\n", a_text.c_str());
    std::fflush(stderr);
}

// Trap slot a_trap of whatever hand-made vtable a_self's points into. Whatever arguments the caller
// passed after the object stay unread; the 0 it returns is null, false or kContinue to the caller.
template <std::size_t Trap>
std::uintptr_t TrapSlot(const void* a_self) noexcept
{
    const VtableHeader& header = reinterpret_cast<const VtableHeader*>(VtableOf(a_self))[-1];
    try {
        Report(std::string(header.className) + ": a call through vtable slot " +
               std::to_string(header.ownSlots + Trap) + ", past its last slot " +
               std::to_string(header.ownSlots - 1) +
               " (the caller does not lay this class out as Microsoft's compiler does)");
    } catch (...) {
        std::fputs("game: error: a call through a vtable slot past the end\n", stderr);
    }
    return 0;
}

template <std::size_t... Traps>
std::array<Slot, kTrapSlots> MakeTraps(std::index_sequence<Traps...>) noexcept
{
    return {reinterpret_cast<Slot>(&TrapSlot<Traps>)...};
}

}  // namespace

namespace detail {
const std::array<Slot, kTrapSlots>& TrapSlots() noexcept
{
    static const std::array<Slot, kTrapSlots> traps = MakeTraps(std::make_index_sequence<kTrapSlots>());
    return traps;
}
}  // namespace detail

void SetBrokenCallHandler(BrokenCallHandler a_handler) noexcept { g_handler.store(a_handler); }

}  // namespace hostgame::msabi
