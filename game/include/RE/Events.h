#pragma once
// The game's event plumbing as the plug-in sees it: sinks it implements, sources it only points at.

#include <cstdint>

namespace RE {

// What a sink tells the game after handling an event.
enum class BSEventNotifyControl : std::uint32_t {
    kContinue = 0,  // deliver the event to the next sink
    kStop = 1,      // stop delivering this event
};

namespace BSTEventDetail {
// Common base of every sink: what the game keeps in a source's sink list.
class SinkBase {
public:
    virtual ~SinkBase() = default;
};
}  // namespace BSTEventDetail

// The game's source of one event type. Its layout is the game's own; the plug-in only passes
// pointers to it (to RegisterEventSink, and back into ProcessEvent).
template <class Event>
class BSTEventSource;

// A sink for one event type. Virtual slots: the destructor (from SinkBase), then ProcessEvent.
template <class Event>
class BSTEventSink : public BSTEventDetail::SinkBase {
public:
    // Called by the game for each event of the source the sink is registered with.
    // a_source may be null. The result decides whether the game delivers the event further.
    virtual BSEventNotifyControl ProcessEvent(const Event& a_event,
                                              BSTEventSource<Event>* a_source) = 0;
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
