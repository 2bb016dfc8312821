#pragma once
// The world's ledger of what it handed out and was not given back: game strings, GFx values and
// the movie-managed strings among them. Reached through the door.

#include <cstdint>
#include <unordered_map>

#include "RE/Scaleform.h"
#include "hostgame/Records.h"

namespace hostgame::detail {

class HostMenu;

// A value a menu's movie filled: what it refers to (its characters, its managed string node)
// lies on the pages of the showing that handed it out, which go with the menu after its close.
struct HandedOutValue {
    HostMenu* menu = nullptr;
    std::uint64_t showing = 0;      // the menu's showing that filled it (counted per object made)
    const void* storage = nullptr;  // the block of its characters or node; null for other kinds
    bool managed = false;           // a movie-managed string
};

struct ValueLedger {
    Counters counters;
    // Every value filled and not yet released, also one whose menu was freed since: a plug-in
    // that never releases it leaves it counted.
    std::unordered_map<const RE::Scaleform::GFx::Value*, HandedOutValue> outstanding;
};

}  // namespace hostgame::detail
