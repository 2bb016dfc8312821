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

namespace detail {

StarMapMenuRead::StarMapMenuRead() noexcept : m_hold(&StarMapMenuRead::Leave, this) {}

RE::IMenu* StarMapMenuRead::Begin() noexcept
{
    // Counted first, then held, then the pointer taken. A close that replaces the pointer after
    // the load below flips the epoch after this count, and so waits for this read before the game
    // frees the menu; taken before the count, the menu could be replaced and freed between the
    // load and the count. Held before the load, so that whatever ends the read from here on lets
    // go of this count.
    m_epoch = starMapMenuReads.Enter();
    m_hold.Hold();
    return GalaxyStarMapMenuPtr.load();
}

void StarMapMenuRead::Leave(void* a_read) noexcept
{
    starMapMenuReads.Leave(static_cast<StarMapMenuRead*>(a_read)->m_epoch);
}

}  // namespace detail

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
            diag::Error("HandleOnMenuInterfaceEvent: error: KestrovaMenuOpenCloseEventClass is not registered, GalaxyStarMapMenu not held.");
            return;
        }
        diag::Info("HandleOnMenuInterfaceEvent: GalaxyStarMapMenu variable filled.");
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
            diag::Info("MenuOpenCloseEvent: GalaxyStarMapMenu variable cleared.");
            ReplaceStarMapMenu(nullptr);
        }
    });
    return RE::BSEventNotifyControl::kContinue;
}

}  // namespace kestrova
