// A second plug-in built from the same address library sources: it has its own copy of the
// database state, and must find the table that the test program's copy made.
#include <cstdint>

#include "REL/IDDatabase.h"
#include "REL/Relocation.h"

extern "C" __declspec(dllexport) std::uint64_t SecondModuleIdToOffset(std::uint64_t a_id)
{
    return REL::IDDatabase::id2offset(a_id);
}

extern "C" __declspec(dllexport) std::uintptr_t SecondModuleAddressOfId(std::uint64_t a_id)
{
    return REL::address_of_id(a_id);
}

extern "C" __declspec(dllexport) const void* SecondModuleTable()
{
    return REL::IDDatabase::table().data();
}
