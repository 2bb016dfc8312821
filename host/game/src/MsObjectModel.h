#pragma once
// The Microsoft x64 C++ object model, as the game's compiler lays objects out. The stand-in plays a
// game built by Microsoft's compiler, so it never reaches a plug-in's object through the plug-in's
// own class declarations, which another compiler may lay out otherwise: it calls a plug-in's
// virtual function by its Microsoft slot number, and it lays out the vtables of its own objects
// by hand.
//
// The rules used:
//  - an object with virtual functions begins with a pointer to its vtable, an array of function
//    addresses in the order the functions are declared; a virtual destructor has one slot there,
//    the scalar deleting destructor `void* (this, unsigned int flags)`;
//  - a virtual function is called like a plain function whose first argument is the object; a
//    scalar, pointer or enum result comes back in a register, as from a plain function. (A class
//    result would come back through a hidden pointer: no function here returns one.)
//
// A hand-made vtable ends in trap slots. A caller that counts slots differently calls one of
// them: the trap names the class and the slot, reports a broken call, and returns 0 instead of
// running whatever would lie past the end of the table.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace hostgame::msabi {

// One vtable entry: the address of a function, whatever its signature.
using Slot = void (*)();

// The slots of a plug-in's event sink, in Microsoft's order.
inline constexpr std::size_t kScalarDeletingDestructorSlot = 0;
inline constexpr std::size_t kProcessEventSlot = 1;

// The vtable of a plug-in object: its first word.
inline const Slot* VtableOf(const void* a_object) noexcept
{
    return *static_cast<const Slot* const*>(a_object);
}

// Calls slot a_slot of a_object's vtable with the object and a_args, as Microsoft's compiler calls
// a virtual function.
template <class Result, class... Args>
Result CallVirtual(void* a_object, std::size_t a_slot, Args... a_args)
{
    static_assert(std::is_void_v<Result> || std::is_scalar_v<Result>,
                  "a class result would come back through a hidden pointer");
    using Function = Result (*)(void*, Args...);
    return reinterpret_cast<Function>(VtableOf(a_object)[a_slot])(a_object, a_args...);
}

// How many trap slots follow the own slots of every hand-made vtable.
inline constexpr std::size_t kTrapSlots = 8;

// What precedes the first slot of a hand-made vtable (where Microsoft's compiler keeps its
// type information): lets a trap name the class it was reached through.
struct VtableHeader {
    const char* className;
    std::size_t ownSlots;
};

// A hand-made vtable: the header, the class's own slots, then the traps. Objects point at slots.
template <std::size_t OwnSlots>
struct Vtable {
    VtableHeader header;
    std::array<Slot, OwnSlots + kTrapSlots> slots;

    [[nodiscard]] const Slot* Pointer() const noexcept { return slots.data(); }
};

static_assert(offsetof(Vtable<1>, slots) == sizeof(VtableHeader), "the header lies just before slot 0");

namespace detail {
const std::array<Slot, kTrapSlots>& TrapSlots() noexcept;
}  // namespace detail

// The slot address of a function of the stand-in's own, taking the object first.
template <class Function>
Slot SlotFor(Function* a_function) noexcept
{
    return reinterpret_cast<Slot>(a_function);
}

// Lays out a vtable for a_className: a_own in slot order, then the traps.
template <std::size_t OwnSlots>
Vtable<OwnSlots> MakeVtable(const char* a_className, const std::array<Slot, OwnSlots>& a_own) noexcept
{
    Vtable<OwnSlots> table{{a_className, OwnSlots}, {}};
    for (std::size_t i = 0; i < OwnSlots; ++i) {
        table.slots[i] = a_own[i];
    }
    for (std::size_t i = 0; i < kTrapSlots; ++i) {
        table.slots[OwnSlots + i] = detail::TrapSlots()[i];
    }
    return table;
}

// Receives the text of each call that reached a trap, e.g. "IMenu: a call through vtable slot 2,
// past its last slot 1". Null: the text goes to stderr as "game: error: ...". Set once by the
// game's world; called on the caller's thread.
using BrokenCallHandler = void (*)(const std::string& a_text);
void SetBrokenCallHandler(BrokenCallHandler a_handler) noexcept;

}  // namespace hostgame::msabi
