#pragma once
// Holds the star map menu while it is open.

#include <atomic>

#include "RE/Events.h"
#include "RE/Menus.h"

namespace kestrova {

inline constexpr const char* kStarMapMenuName = "GalaxyStarMapMenu";

// The open star map menu, or null. Not owned: the game shows and destroys its menus. Filled only
// by HandleOnMenuInterfaceEvent, cleared only by the menu open/close sink, read only by
// GetAS3VariableAsString. Atomic because those run on different threads.
extern std::atomic<RE::IMenu*> GalaxyStarMapMenuPtr;

// The script extender's menu callback. a_menu may be null; only a menu named exactly
// "GalaxyStarMapMenu" is taken. Never throws.
void HandleOnMenuInterfaceEvent(RE::IMenu* a_menu) noexcept;

// Clears GalaxyStarMapMenuPtr when the star map menu closes.
class KestrovaMenuOpenCloseEventClass final : public RE::BSTEventSink<RE::MenuOpenCloseEvent> {
public:
    static KestrovaMenuOpenCloseEventClass* GetSingleton() noexcept;

    // Always returns kContinue; never throws.
    RE::BSEventNotifyControl ProcessEvent(const RE::MenuOpenCloseEvent& a_event,
                                          RE::BSTEventSource<RE::MenuOpenCloseEvent>* a_source) override;
};

}  // namespace kestrova
