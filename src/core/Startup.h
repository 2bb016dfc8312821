#pragma once
// The plug-in's start-up in its two steps: the load entry's work, and the post-data-load message.

#include "SFSE/Interfaces.h"

namespace kestrova {

// The work of SFSEPlugin_Load, called once by the script extender on its loading thread with its
// load interface (null is fatal, in SFSE::Init). Sets up the log and the game module, stores the
// interfaces, registers HandleOnPostDataLoad for the sender "SFSE" and the menu callback. A missing
// messaging or menu interface is logged and its registration skipped. Returns true in every case
// in which it returns; never throws.
bool LoadPlugin(const SFSE::LoadInterface* a_sfse) noexcept;

// The messaging listener. Only the post-data-load message (type 2) does anything: the game's
// console line becomes the plug-in's, the settings file is created when missing, the fourteen
// sinks are registered, the console command is installed. a_message may be null (ignored). Nothing guards a second type 2 message: it runs the
// sequence again. Never throws: a failure is logged and start-up stops there.
void HandleOnPostDataLoad(SFSE::MessagingInterface::Message* a_message) noexcept;

}  // namespace kestrova
