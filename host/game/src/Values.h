#pragma once
// The world's ledger of what it handed out and was not given back: game strings, GFx values and
// the movie-managed strings among them. Reached through the door.

#include <memory>
#include <string>
#include <unordered_map>

#include "RE/Scaleform.h"
#include "hostgame/World.h"

namespace hostgame::detail {

// A movie-managed string handed out: the node the value's payload points at, with its own copy
// of the characters, freed when the value is released.
struct ManagedNode {
    RE::Scaleform::GFx::Value::StringNode node{nullptr};
    std::string characters;
};

struct ValueLedger {
    Counters counters;
    // Every value filled and not yet released, with its managed node (null for other kinds).
    std::unordered_map<const RE::Scaleform::GFx::Value*, std::unique_ptr<ManagedNode>> outstanding;
};

}  // namespace hostgame::detail
