#pragma once
// The console command table: its first record, found once, and the taking over of the
// "SetSubgraphToDebug" entry for the plug-in's command. System-free on the game's service
// declarations (game/Services.h) and the game module's base (bridge/detail/GameModule.h).

#include <cstdint>
#include <string>

#include "RE/Script.h"

namespace kestrova {

// The parameter table written into the taken-over entry: one optional text parameter.
extern RE::Script::SCRIPT_PARAMETER KestrovaRequestCallbackParams[1];

// The first record of the game's console command table (resolved once), or null (logged). Any
// thread; the first callers may race, and one resolution serves them all.
RE::Script::SCRIPT_FUNCTION* GetFirstConsoleCommand();

// a_address relative to Starfield.exe ("Starfield.exe + 0x2AF"), the bare upper-case hexadecimal
// address when the module is not found, the empty text for 0.
std::string GetAddressAsHex(std::uint64_t a_address);

namespace detail {

// Takes over the "SetSubgraphToDebug" entry with a_handler as its function and
// KestrovaRequestCallbackParams as its parameters (Install_Command_KestrovaPapyrusCallback passes
// the plug-in's handler). True when taken; false (logged, and printed in the console when the entry
// is missing) otherwise. Writes into the game's table: called once, on one thread (the first-record
// lookup it makes may race other callers).
bool TakeOverRequestCommand(RE::Script::ExecuteHandler a_handler);

}  // namespace detail
}  // namespace kestrova
