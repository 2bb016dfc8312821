#pragma once
// The kit's start-up of a plug-in and the SFSE interfaces it keeps.

#include "SFSE/Interfaces.h"

namespace SFSE {

// Called once, first thing in SFSEPlugin_Load. A null a_loadInterface is fatal ("interface is
// null"). Sets up the log, then the game module record (both fatal on failure where their parts
// say so), then, under a lock and only the first time, stores the plug-in handle and the
// messaging, trampoline, Papyrus, menu and task interfaces, null or not. An interface whose
// version is above the one declared here is logged as out of date and kept.
void Init(const LoadInterface* a_loadInterface);

// What Init stored. Each may be null (the loader had no such interface, or Init has not run).
PluginHandle GetPluginHandle() noexcept;
const MessagingInterface* GetMessagingInterface() noexcept;
const TrampolineInterface* GetTrampolineInterface() noexcept;
const PapyrusInterface* GetPapyrusInterface() noexcept;
const MenuInterface* GetMenuInterface() noexcept;
const TaskInterface* GetTaskInterface() noexcept;

}  // namespace SFSE
