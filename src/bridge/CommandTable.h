#pragma once
// The console command table: its first record, found once, and the taking over of the
// "SetSubgraphToDebug" entry for the plug-in's command. System-free on the game's service
// declarations (game/Services.h) and the game module's base (bridge/detail/GameModule.h).

#include "RE/Script.h"

namespace kestrova::detail {

// Takes over the "SetSubgraphToDebug" entry with a_handler as its function and
// KestrovaRequestCallbackParams as its parameters: what Install_Command_KestrovaPapyrusCallback
// does with the plug-in's handler. Same result, log lines and console line. Writes into the game's
// table: called once, on one thread (the first-record lookup it makes may race other callers).
bool TakeOverRequestCommand(RE::Script::ExecuteHandler a_handler);

}  // namespace kestrova::detail
