/*
 * Turns an identifier into a live address: module base plus library offset.
 */
#include "REL/Relocation.h"

#include "REL/IDDatabase.h"
#include "REL/Module.h"

namespace REL {

std::uintptr_t address_of_id(std::uint64_t a_id)
{
    return Module::get().base() + static_cast<std::uintptr_t>(IDDatabase::id2offset(a_id));
}

}  // namespace REL
