#pragma once
// Holds the star map menu while it is open.

#include <atomic>
#include <cstdint>

#include "RE/Events.h"
#include "RE/Menus.h"

namespace kestrova {

inline constexpr const char* kStarMapMenuName = "GalaxyStarMapMenu";

// The open star map menu, or null. Not owned: the game shows and destroys its menus. Filled only
// by HandleOnMenuInterfaceEvent, cleared only by the menu open/close sink, both through
// ReplaceStarMapMenu; read only through StarMapMenuRead. Atomic because those run on different
// threads.
extern std::atomic<RE::IMenu*> GalaxyStarMapMenuPtr;

// One read of the held star map menu. From its construction to its destruction the menu it took
// (or null) stays alive: the closing event waits for it (ReplaceStarMapMenu), and the game frees
// a menu only after its closing event has been delivered. Readers never wait for one another or
// for a writer. Made on the stack of the reading thread; every call on the menu, its movie, its
// root and the values they fill is made before it goes out of scope. Nothing inside may run a
// console line or anything else that could deliver a menu's closing event on the same thread.
class StarMapMenuRead {
public:
    StarMapMenuRead() noexcept;
    StarMapMenuRead(const StarMapMenuRead&) = delete;
    StarMapMenuRead& operator=(const StarMapMenuRead&) = delete;
    ~StarMapMenuRead();

    // The menu held when the read began, or null.
    [[nodiscard]] RE::IMenu* Menu() const noexcept { return menu_; }

private:
    std::uint32_t epoch_;
    RE::IMenu* menu_;
};

// Stores a_menu (may be null) into GalaxyStarMapMenuPtr and returns only once no read that began
// before the store is still in flight, so the menu it replaced is touched by no one afterwards.
// Waits for no read that begins later. Writers run one at a time. Never throws. A wait (for the
// reads, or for another writer) that goes on past a second writes one warning naming what it
// waits for, and one info line when it ends; the wait sleeps then, so a reader of any priority
// gets the core it needs to finish.
void ReplaceStarMapMenu(RE::IMenu* a_menu) noexcept;

// Whether the menu open/close sink is registered with the UI object's source: start-up sets it
// once it has registered the sink (false at load). While it is false the menu callback holds no
// menu: without the closing event nothing would let go of it before the game frees it.
void SetMenuOpenCloseSinkRegistered(bool a_registered) noexcept;

// The script extender's menu callback. a_menu may be null; only a menu named exactly
// "GalaxyStarMapMenu" is taken, and only once the menu open/close sink is registered. Never
// throws.
void HandleOnMenuInterfaceEvent(RE::IMenu* a_menu) noexcept;

// Clears GalaxyStarMapMenuPtr when the star map menu closes.
class KestrovaMenuOpenCloseEventClass final : public RE::BSTEventSink<RE::MenuOpenCloseEvent> {
public:
    static KestrovaMenuOpenCloseEventClass* GetSingleton() noexcept;

    // Returns after every read of the closing star map menu is done (ReplaceStarMapMenu). Always
    // returns kContinue; never throws.
    RE::BSEventNotifyControl ProcessEvent(const RE::MenuOpenCloseEvent& a_event,
                                          RE::BSTEventSource<RE::MenuOpenCloseEvent>* a_source) noexcept override;
};

}  // namespace kestrova
