/*
 * Gives plug-ins the addresses of the game's event sources, takes their sink registrations and
 * delivers events to those sinks. A source is known by its address alone, which is turned into an
 * index; that index selects the sink list in the world's EventState. Delivery by event name and
 * delivery of the menu event both end in one loop, which calls each sink through its vtable with
 * the world's lock released. The source objects are global, while the sinks belong to the world.
 */
#include "EventSources.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "Console.h"
#include "Door.h"
#include "MsObjectModel.h"
#include "Recording.h"
#include "ServiceAddress.h"
#include "RE/Menus.h"
#include "StringPool.h"
#include "game/Services.h"
#include "hostgame/EventNames.h"

namespace hostgame::detail {

namespace {

// Each source is initialised with its own position. The same index selects its row in kEventTypes,
// its sink list and its accessor, so all of these have to keep one order.
HostEventSource g_accessorSources[kAccessorSourceCount] = {
    {0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}, {10}, {11}, {12}};

// Calls a sink's ProcessEvent as the game does: slot 1 of its vtable, with the sink, a pointer to
// the event and the source.
template <class Event>
RE::BSEventNotifyControl CallProcessEvent(void* a_sink, const Event& a_event, void* a_source)
{
    return msabi::CallVirtual<RE::BSEventNotifyControl>(a_sink, msabi::kProcessEventSlot,
                                                        static_cast<const void*>(&a_event), a_source);
}

// One instance per event type gives them all the same signature, so a table row can hold a plain
// function pointer. The event is value-initialised and lives on the stack for this one call; a
// sink that kept its address would be left with a dangling pointer.
template <class Event>
RE::BSEventNotifyControl DeliverEmptyEvent(void* a_sink, void* a_source)
{
    const Event event{};
    return CallProcessEvent(a_sink, event, a_source);
}

// Ties an event's name to the identifier under which its source's accessor is published and to the
// function that sends it.
struct EventType {
    std::string_view name;
    std::uint64_t accessorId;
    RE::BSEventNotifyControl (*deliver)(void* a_sink, void* a_source);
};

// A row's position is its source index. Moving a row alone breaks the match with
// hostgame::kEventNames, which the assertion below catches, while a new row also needs a source
// object and an accessor.
constexpr std::array<EventType, kAccessorSourceCount> kEventTypes{{
    {"StarMapMenu_LandingInputInProgress", game::ids::LandingInputInProgressSource,
     &DeliverEmptyEvent<Events::StarMapMenu_LandingInputInProgress>},
    {"StarMapMenu_MarkerGroupContainerVisibilityChanged",
     game::ids::MarkerGroupContainerVisibilityChangedSource,
     &DeliverEmptyEvent<Events::StarMapMenu_MarkerGroupContainerVisibilityChanged>},
    {"StarMapMenu_MarkerGroupEntryClicked", game::ids::MarkerGroupEntryClickedSource,
     &DeliverEmptyEvent<Events::StarMapMenu_MarkerGroupEntryClicked>},
    {"StarMapMenu_MarkerGroupEntryHoverChanged", game::ids::MarkerGroupEntryHoverChangedSource,
     &DeliverEmptyEvent<Events::StarMapMenu_MarkerGroupEntryHoverChanged>},
    {"StarMapMenu_ShowRealCursor", game::ids::ShowRealCursorSource,
     &DeliverEmptyEvent<Events::StarMapMenu_ShowRealCursor>},
    {"StarMapMenu_QuickSelectChange", game::ids::QuickSelectChangeSource,
     &DeliverEmptyEvent<Events::StarMapMenu_QuickSelectChange>},
    {"StarMapMenu_OnHintButtonClicked", game::ids::OnHintButtonClickedSource,
     &DeliverEmptyEvent<Events::StarMapMenu_OnHintButtonClicked>},
    {"StarMapMenu_Galaxy_FocusSystem", game::ids::Galaxy_FocusSystemSource,
     &DeliverEmptyEvent<Events::StarMapMenu_Galaxy_FocusSystem>},
    {"StarMapMenu_OnCancel", game::ids::OnCancelSource, &DeliverEmptyEvent<Events::StarMapMenu_OnCancel>},
    {"StarMapMenu_OnClearRoute", game::ids::OnClearRouteSource,
     &DeliverEmptyEvent<Events::StarMapMenu_OnClearRoute>},
    {"StarMapMenu_OnOutpostEntrySelected", game::ids::OnOutpostEntrySelectedSource,
     &DeliverEmptyEvent<Events::StarMapMenu_OnOutpostEntrySelected>},
    {"StarMapMenu_ExecuteRoute", game::ids::ExecuteRouteSource,
     &DeliverEmptyEvent<Events::StarMapMenu_ExecuteRoute>},
    {"SaveLoadEvent", game::ids::SaveLoadEventSource, &DeliverEmptyEvent<Events::SaveLoadEvent>},
}};

constexpr std::string_view kMenuOpenCloseEventName = "MenuOpenCloseEvent";

// The scenario checks event names against the system-free list: it must be this one.
static_assert([] {
    // If kEventNames is shorter, `at` throws during constant evaluation, which stops the build; if
    // it is longer, the size comparison after the loop fails.
    for (std::size_t i = 0; i < kEventTypes.size(); ++i) {
        if (kEventTypes[i].name != hostgame::kEventNames.at(i)) {
            return false;
        }
    }
    return kEventTypes.size() == hostgame::kEventNames.size();
}());

// An accessor is called without arguments, so the index has to be part of its type: each instance
// returns the address of one fixed source.
template <std::size_t Index>
void* SourceAccessor() noexcept
{
    return &g_accessorSources[Index];
}

// The index of a source address, or kSourceCount for an address that is no source.
std::size_t SourceIndex(const void* a_source) noexcept
{
    // Addresses are only compared and the pointer is never followed, so whatever a plug-in passes
    // in can be tested here.
    for (std::size_t i = 0; i < kAccessorSourceCount; ++i) {
        if (a_source == &g_accessorSources[i]) {
            return i;
        }
    }
    return a_source == &g_uiObject.menuOpenCloseSource ? kMenuOpenCloseSourceIndex : kSourceCount;
}

// Hands one event to each sink of a source, in registration order, until one answers kStop.
// Returns how many sinks it reached.
template <class Deliver>
std::size_t DeliverToSinks(Inside& a_inside, std::size_t a_source, std::string_view a_name, Deliver a_deliver)
    KESTROVA_REQUIRES(a_inside)
{
    // The loop runs over a copy because the lock is let go during each call, when a registration
    // could reallocate the live list. A sink added meanwhile first gets the next event.
    const auto receivers = a_inside.Events().sinks[a_source];  // a sink may register more
    std::size_t reached = 0;
    for (void* sink : receivers) {
        // Counted before the call, so a sink that stops the event or faults is included: with
        // three sinks and kStop from the second, the result is 2.
        ++reached;
        // This answer stands when the sink faults or throws before giving its own, so the next
        // sink is still called.
        RE::BSEventNotifyControl result = RE::BSEventNotifyControl::kContinue;
        a_inside.CallPlugin(PluginCall::kProcessEvent, a_name, [&] { result = a_deliver(sink); });
        if (result == RE::BSEventNotifyControl::kStop) {
            break;
        }
    }
    return reached;
}

}  // namespace

std::string_view SourceName(std::size_t a_index) noexcept
{
    // Every index past the accessors' sources gets the menu event's name, even kSourceCount, so
    // callers rule that one out first.
    return a_index < kAccessorSourceCount ? kEventTypes[a_index].name : kMenuOpenCloseEventName;
}

// A known event without sinks gives 0, an unknown name gives no value. The match is exact and
// case-sensitive, and the menu open/close event is not in this table, so asking for it by name
// gives no value either.
std::optional<std::size_t> DeliverEvent(Inside& a_inside, std::string_view a_name) KESTROVA_REQUIRES(a_inside)
{
    for (std::size_t index = 0; index < kEventTypes.size(); ++index) {
        if (kEventTypes[index].name == a_name) {
            return DeliverToSinks(a_inside, index, a_name, [&](void* a_sink) {
                return kEventTypes[index].deliver(a_sink, &g_accessorSources[index]);
            });
        }
    }
    return std::nullopt;
}

void DeliverMenuOpenClose(Inside& a_inside, std::string_view a_menu, bool a_opening) KESTROVA_REQUIRES(a_inside)
{
    // One event object serves all the sinks and outlives the loop, as DeliverToSinks returns only
    // after the last call.
    RE::MenuOpenCloseEvent event;
    event.menuName.data = PoolText(a_menu);  // the game's own handle: not counted
    event.opening = a_opening;
    DeliverToSinks(a_inside, kMenuOpenCloseSourceIndex, kMenuOpenCloseEventName, [&](void* a_sink) {
        return CallProcessEvent(a_sink, event, &g_uiObject.menuOpenCloseSource);
    });
}

// The source is checked before the sink, so that the complaint about a null sink can name the
// event. A refused registration changes neither list.
void RegisterEventSinkService(void* a_source, void* a_sink) noexcept
{
    Door("RegisterEventSink called", [&](Inside& a_inside) KESTROVA_REQUIRES(a_inside) {
        const std::size_t index = SourceIndex(a_source);
        if (index == kSourceCount) {
            a_inside.Complain("RegisterEventSink: " + Hex(a_source) + " is no event source of the game");
            return;
        }
        if (!a_sink) {
            a_inside.Complain("RegisterEventSink: null sink for " + std::string(SourceName(index)));
            return;
        }
        EventState& events = a_inside.Events();
        // Duplicates are kept: a sink registered twice for one source is called twice per event.
        events.sinks[index].push_back(a_sink);
        // Stores how many commands were taken over at this moment, which shows afterwards whether
        // a registration came before or after a plug-in replaced a command handler.
        events.registrations.push_back({std::string(SourceName(index)), a_sink, CountTakenOverCommands()});
    });
}

void AppendEventServices(std::vector<ServiceAddress>& a_services)
{
    a_services.push_back({game::ids::RegisterEventSink, "RegisterEventSink", AddressOf(&RegisterEventSinkService)});
    // Listed by hand in index order, since the loop below pairs entry i with row i of kEventTypes.
    // A missing entry would compile and leave a null pointer at the end.
    const std::array<void* (*)(), kAccessorSourceCount> accessors{
        &SourceAccessor<0>, &SourceAccessor<1>, &SourceAccessor<2>,  &SourceAccessor<3>,
        &SourceAccessor<4>, &SourceAccessor<5>, &SourceAccessor<6>,  &SourceAccessor<7>,
        &SourceAccessor<8>, &SourceAccessor<9>, &SourceAccessor<10>, &SourceAccessor<11>,
        &SourceAccessor<12>};
    for (std::size_t i = 0; i < kEventTypes.size(); ++i) {
        a_services.push_back({kEventTypes[i].accessorId, kEventTypes[i].name, AddressOf(accessors[i])});
    }
}

}  // namespace hostgame::detail
