// Holds the star map menu while it is open.

#include <cstring>

#include "diag/CallbackGuard.h"
#include "diag/Log.h"
#include "starmap/MenuTracking.h"
#include "starmap/detail/StarMapMenuWaiting.h"

namespace kestrova {

std::atomic<RE::IMenu*> GalaxyStarMapMenuPtr{nullptr};

namespace {

// The reads in flight of GalaxyStarMapMenuPtr and the writers that replace it; a writer waiting
// past a second says so in the log.
detail::StarMapMenuReadEpochs starMapMenuReads;

// Set by start-up once the sink is registered; read by the menu callback on whatever thread reports menus.
std::atomic<bool> menuOpenCloseSinkRegistered{false};

bool IsStarMapMenuName(const char* a_name) noexcept
{
    return a_name != nullptr && std::strcmp(a_name, kStarMapMenuName) == 0;
}

}  // namespace

StarMapMenuRead::StarMapMenuRead() noexcept
    : epoch_(starMapMenuReads.Enter()), menu_(GalaxyStarMapMenuPtr.load())
{
}

StarMapMenuRead::~StarMapMenuRead()
{
    starMapMenuReads.Leave(epoch_);
}

void ReplaceStarMapMenu(RE::IMenu* a_menu) noexcept
{
    const detail::StarMapMenuReadEpochs::WriterLock writer(starMapMenuReads);
    GalaxyStarMapMenuPtr.store(a_menu);
    starMapMenuReads.FlipAndWaitForEarlierReaders();
}

void SetMenuOpenCloseSinkRegistered(bool a_registered) noexcept
{
    menuOpenCloseSinkRegistered.store(a_registered);
}

void HandleOnMenuInterfaceEvent(RE::IMenu* a_menu) noexcept
{
    diag::GuardCallback("HandleOnMenuInterfaceEvent", [a_menu] {
        if (a_menu == nullptr) {
            return;
        }
        // A fault inside the game's GetMenuName is a structured exception (or another compiler's
        // throw), which no C++ handler of this plug-in sees: the guard is for this code's own.
        if (!IsStarMapMenuName(a_menu->GetMenuName())) {
            return;
        }
        if (!menuOpenCloseSinkRegistered.load()) {
            // Held, it would outlive its object: the game frees the menu after it closes, and no
            // closing event would reach the plug-in to let go of it first.
            diag::error("HandleOnMenuInterfaceEvent: error: KestrovaMenuOpenCloseEventClass is not registered, GalaxyStarMapMenu not held.");
            return;
        }
        diag::info("HandleOnMenuInterfaceEvent: GalaxyStarMapMenu variable filled.");
        ReplaceStarMapMenu(a_menu);
    });
}

KestrovaMenuOpenCloseEventClass* KestrovaMenuOpenCloseEventClass::GetSingleton() noexcept
{
    static KestrovaMenuOpenCloseEventClass singleton;
    return &singleton;
}

RE::BSEventNotifyControl KestrovaMenuOpenCloseEventClass::ProcessEvent(
    const RE::MenuOpenCloseEvent& a_event, RE::BSTEventSource<RE::MenuOpenCloseEvent>* /*a_source*/) noexcept
{
    diag::GuardCallback("KestrovaMenuOpenCloseEventClass::ProcessEvent", [&a_event] {
        // Cleared whatever it held: the closing menu is not compared with the one held. The game
        // frees the menu once this delivery returns, so the reads still in flight finish first.
        if (!a_event.opening && IsStarMapMenuName(a_event.menuName.c_str())) {
            diag::info("MenuOpenCloseEvent: GalaxyStarMapMenu variable cleared.");
            ReplaceStarMapMenu(nullptr);
        }
    });
    return RE::BSEventNotifyControl::kContinue;
}

}  // namespace kestrova
