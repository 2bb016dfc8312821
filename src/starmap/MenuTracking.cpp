// Holds the star map menu while it is open.

#include <cstring>

#include "diag/Log.h"
#include "starmap/MenuTracking.h"

namespace kestrova {

std::atomic<RE::IMenu*> GalaxyStarMapMenuPtr{nullptr};

namespace {

bool IsStarMapMenuName(const char* a_name) noexcept
{
    return a_name != nullptr && std::strcmp(a_name, kStarMapMenuName) == 0;
}

}  // namespace

void HandleOnMenuInterfaceEvent(RE::IMenu* a_menu) noexcept
{
    if (a_menu == nullptr) {
        return;
    }
    try {
        if (!IsStarMapMenuName(a_menu->GetMenuName())) {
            return;
        }
    } catch (...) {
        // The name comes from the game's menu; a menu that cannot name itself is not taken.
        diag::error("HandleOnMenuInterfaceEvent: the menu's name could not be read.");
        return;
    }
    diag::info("HandleOnMenuInterfaceEvent: GalaxyStarMapMenu variable filled.");
    GalaxyStarMapMenuPtr.store(a_menu);
}

KestrovaMenuOpenCloseEventClass* KestrovaMenuOpenCloseEventClass::GetSingleton() noexcept
{
    static KestrovaMenuOpenCloseEventClass singleton;
    return &singleton;
}

RE::BSEventNotifyControl KestrovaMenuOpenCloseEventClass::ProcessEvent(
    const RE::MenuOpenCloseEvent& a_event, RE::BSTEventSource<RE::MenuOpenCloseEvent>* /*a_source*/)
{
    // Cleared whatever it held: the closing menu is not compared with the one held.
    if (!a_event.opening && IsStarMapMenuName(a_event.menuName.c_str())) {
        diag::info("MenuOpenCloseEvent: GalaxyStarMapMenu variable cleared.");
        GalaxyStarMapMenuPtr.store(nullptr);
    }
    return RE::BSEventNotifyControl::kContinue;
}

}  // namespace kestrova
