#pragma once
// The game's event plumbing as the plug-in sees it: sinks it implements, sources it only points at.

#include <cstdint>

#include "RE/Abi.h"

namespace RE {

// What a sink tells the game after handling an event.
enum class BSEventNotifyControl : std::uint32_t {
    kContinue = 0,  // deliver the event to the next sink
    kStop = 1,      // stop delivering this event
};

static_assert(sizeof(BSEventNotifyControl) == 4);

namespace BSTEventDetail {
// Common base of every sink: what the game keeps in a source's sink list. The game calls a sink
// through Microsoft's vtable layout: slot 0 the scalar deleting destructor, slot 1 ProcessEvent.
// A C++ virtual destructor would take slots 0 and 1 here (see RE/Abi.h), so there is none.
class SinkBase {
public:
    // Slot 0, Microsoft's scalar deleting destructor: ends the sink and, when a_flags has
    // abi::kFreeMemoryFlag, frees it; returns the sink. Sinks of this plug-in are static objects
    // with nothing to release, so this one runs and frees nothing. A sink made with new would
    // have to override it.
    virtual void* ScalarDeletingDestructor(std::uint32_t /*a_flags*/) noexcept { return this; }

protected:
    SinkBase() = default;
    SinkBase(const SinkBase&) = default;
    SinkBase& operator=(const SinkBase&) = default;
    ~SinkBase() = default;  // not virtual: the game ends sinks through slot 0 only
};
}  // namespace BSTEventDetail

// The game's source of one event type. Its layout is the game's own; the plug-in only passes
// pointers to it (to RegisterEventSink, and back into ProcessEvent).
template <class Event>
class BSTEventSource;

// A sink for one event type. Virtual slots: 0 ScalarDeletingDestructor (from SinkBase),
// 1 ProcessEvent.
template <class Event>
class BSTEventSink : public BSTEventDetail::SinkBase {
public:
    // Slot 1. Called by the game for each event of the source the sink is registered with, with
    // the sink, a pointer to the event and the source. a_source may be null. The result decides
    // whether the game delivers the event further.
    virtual BSEventNotifyControl ProcessEvent(const Event& a_event,
                                              BSTEventSource<Event>* a_source) = 0;

protected:
    ~BSTEventSink() = default;
};

}  // namespace RE

// The star map and save/load events. The plug-in uses none of their contents.
namespace Events {
struct StarMapMenu_LandingInputInProgress { std::uint8_t unused{}; };
struct StarMapMenu_MarkerGroupContainerVisibilityChanged { std::uint8_t unused{}; };
struct StarMapMenu_MarkerGroupEntryClicked { std::uint8_t unused{}; };
struct StarMapMenu_MarkerGroupEntryHoverChanged { std::uint8_t unused{}; };
struct StarMapMenu_ShowRealCursor { std::uint8_t unused{}; };
struct StarMapMenu_QuickSelectChange { std::uint8_t unused{}; };
struct StarMapMenu_OnHintButtonClicked { std::uint8_t unused{}; };
struct StarMapMenu_Galaxy_FocusSystem { std::uint8_t unused{}; };
struct StarMapMenu_OnCancel { std::uint8_t unused{}; };
struct StarMapMenu_OnClearRoute { std::uint8_t unused{}; };
struct StarMapMenu_OnOutpostEntrySelected { std::uint8_t unused{}; };
struct StarMapMenu_ExecuteRoute { std::uint8_t unused{}; };
struct SaveLoadEvent { std::uint8_t unused{}; };
}  // namespace Events
