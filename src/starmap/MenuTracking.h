#pragma once
// Holds the star map menu while it is open.

#include <atomic>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

#include "RE/Events.h"
#include "RE/Menus.h"
#include "starmap/detail/UnwindRelease.h"

namespace kestrova {

inline constexpr const char* kStarMapMenuName = "GalaxyStarMapMenu";

// The open star map menu, or null. Not owned: the game shows and destroys its menus. Filled only
// by HandleOnMenuInterfaceEvent, cleared only by the menu open/close sink, both through
// ReplaceStarMapMenu; read only through ReadStarMapMenu. Atomic because those run on different
// threads.
extern std::atomic<RE::IMenu*> GalaxyStarMapMenuPtr;

namespace detail {

// One read's hold on the held star map menu (ReadStarMapMenu). Begin counts the read in and
// takes the pointer; the hold is let go once, by Release, by the unwind handler of
// kestrova_CallReleasingOnUnwind (on Windows: a fault the game raised inside the read and caught
// above the plug-in, or this plug-in's own exception), or by the destructor (natively). Made on the stack of the reading thread, used on
// it alone.
class StarMapMenuRead {
public:
    StarMapMenuRead() noexcept;
    StarMapMenuRead(const StarMapMenuRead&) = delete;
    StarMapMenuRead& operator=(const StarMapMenuRead&) = delete;
    ~StarMapMenuRead() { Release(); }

    // Counts the read in, then takes the pointer: the menu held now, or null. Once per read.
    [[nodiscard]] RE::IMenu* Begin() noexcept;

    // Lets go of the menu taken, if still held; later calls do nothing.
    void Release() noexcept { m_hold.Release(); }

    // The hold the releasing frame lets go of when the game's unwind passes it.
    [[nodiscard]] UnwindRelease& HoldForUnwind() noexcept { return m_hold; }

private:
    static void Leave(void* a_read) noexcept;

    std::uint32_t m_epoch = 0;
    UnwindRelease m_hold;
};

// Runs a_body(a_read.Begin()) as one read and returns what a_body returns: the count, the
// pointer and every game call of the read inside the releasing frame, so that a_read is let go
// however the read ends. Read is StarMapMenuRead or a stand-in with its members (Begin once,
// HoldForUnwind, Release; its destructor releases too). When a_body returns, a_read is let go
// here; when a_body throws, by the releasing frame's unwind handler on Windows (after a_body's
// destructors) and by a_read's destructor natively, and the exception goes on to the caller.
// On the calling thread, like a_read.
template <class Read, class Body>
auto RunRead(Read& a_read, Body& a_body) -> std::invoke_result_t<Body&, decltype(a_read.Begin())>
{
    using Result = std::invoke_result_t<Body&, decltype(a_read.Begin())>;
    static_assert(!std::is_void_v<Result>, "a read gives what it read");
    struct Call {
        Body& body;
        Read& read;
        std::optional<Result> result;

        static void Run(void* a_call)
        {
            Call& call = *static_cast<Call*>(a_call);
            call.result.emplace(call.body(call.read.Begin()));
        }
    };
    Call call{a_body, a_read, std::nullopt};
    kestrova_CallReleasingOnUnwind(&Call::Run, &call, &a_read.HoldForUnwind());
    a_read.Release();
    return std::move(*call.result);
}

}  // namespace detail

// Runs a_body(menu) as one read of the held star map menu and returns what a_body returns. menu
// is the menu held when the read began, or null. From a_body's start to its end the menu stays
// alive: the closing event waits for the read (ReplaceStarMapMenu), and the game frees a menu
// only after its closing event has been delivered. Readers never wait for one another or for a
// writer. Every call on the menu, its movie, its root and the values they fill belongs inside
// a_body: the read is let go however it ends, when a_body returns, when it throws (the exception
// goes on to the caller), and when the game catches a fault it raised inside a_body in a frame
// above the plug-in (on Windows: structured exceptions, whose unwind runs no destructor of this
// plug-in's frames; nothing is swallowed, the game's handler sees the fault as before). Nothing
// inside may run a console line or anything else that could deliver a menu's closing event on
// the same thread.
template <class Body>
auto ReadStarMapMenu(Body&& a_body) -> std::invoke_result_t<Body&, RE::IMenu*>
{
    detail::StarMapMenuRead read;
    return detail::RunRead(read, a_body);
}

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
