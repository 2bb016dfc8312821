#pragma once
// The game's string pool: the texts of game strings, command names and event names. Outlives
// every world (GameStrings.h: the services that hand its texts to plug-ins).

#include <string_view>

namespace hostgame::detail {

// The pooled copy of a_text. Pooled texts live as long as the process, so a handle or a command
// name that outlives a world still names readable text.
const char* PoolText(std::string_view a_text);

// Whether a_text is the very pointer the pool handed out for its text.
bool IsPoolText(const char* a_text);

}  // namespace hostgame::detail
