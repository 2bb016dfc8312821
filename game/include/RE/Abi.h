#pragma once
// The game and the script extender are built with Microsoft's compiler; the plug-in is built with
// another one (clang or GCC for MinGW-w64, which follow the Itanium C++ ABI). Both agree on plain
// records and C function pointers, not on classes. So everything that crosses between them keeps
// to these rules, which the declarations under RE/ and SFSE/ follow and tests/abi checks:
//
//  - Virtual functions are declared in Microsoft's x64 slot order. Where a Microsoft-built class
//    has a virtual destructor, its vtable has one slot for it, the scalar deleting destructor
//    `void* (this, unsigned int flags)`, flags bit 0 meaning "free the memory too". The Itanium
//    ABI would make two slots of a C++ virtual destructor and shift every later function by one,
//    so no class here has one: slot 0 is the ordinary virtual `ScalarDeletingDestructor`.
//  - No virtual function is overloaded: Microsoft's compiler groups the overloads of a name in an
//    order of its own.
//  - No function or virtual function returns a class by value: Microsoft's compiler returns those
//    through a hidden pointer even when they would fit in a register.
//  - No standard-library type crosses; enums have a fixed underlying type; every record's size
//    and field offsets are asserted where it is declared.

#include <climits>
#include <cstddef>
#include <cstdint>

namespace RE::abi {

// The flags word of a scalar deleting destructor: bit 0 asks it to free the object's memory too.
inline constexpr std::uint32_t kFreeMemoryFlag = 0x1;

}  // namespace RE::abi

static_assert(CHAR_BIT == 8);
static_assert(sizeof(bool) == 1, "bool is one byte on both sides of the boundary");
static_assert(sizeof(void*) == 8 && sizeof(std::uintptr_t) == 8, "a 64-bit game");
static_assert(sizeof(int) == 4 && sizeof(long long) == 8);
static_assert(sizeof(float) == 4 && sizeof(double) == 8);
#ifdef _WIN32
static_assert(sizeof(wchar_t) == 2, "wide characters are 16-bit, as Microsoft's compiler makes them");
static_assert(sizeof(long) == 4, "LLP64: long stays 32-bit on 64-bit Windows");
#endif
