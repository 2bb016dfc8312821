#pragma once
// The twelve star map sinks: each forwards its event to the receiver script's function of that
// event, with the fuel meter's two readings, when the event's setting is on.

#include <atomic>
#include <cstdint>

#include "RE/Events.h"
#include "game/Services.h"
#include "settings/Settings.h"

namespace kestrova {

// The twelve star map events, in the order start-up registers their sinks: the event (its type is
// Events::StarMapMenu_<EVENT>, its sink Kestrova<type>Class), the receiver script's function, the
// setting that switches it and the game's accessor of its source. The function names do not
// follow one rule ("OnCancel", "OnGalaxyFocusSystem"): the receiver script defines exactly these.
// The sinks, their names and their registrations all come from this one list.
#define KESTROVA_STAR_MAP_EVENTS(X)                                                               \
    X(LandingInputInProgress, "OnLandingInputInProgress", bLandingInputInProgress,                \
      LandingInputInProgressSource)                                                               \
    X(MarkerGroupContainerVisibilityChanged, "OnMarkerGroupContainerVisibilityChanged",           \
      bMarkerGroupContainerVisibilityChanged, MarkerGroupContainerVisibilityChangedSource)        \
    X(MarkerGroupEntryClicked, "OnMarkerGroupEntryClicked", bMarkerGroupEntryClicked,             \
      MarkerGroupEntryClickedSource)                                                              \
    X(MarkerGroupEntryHoverChanged, "OnMarkerGroupEntryHoverChanged",                             \
      bMarkerGroupEntryHoverChanged, MarkerGroupEntryHoverChangedSource)                          \
    X(ShowRealCursor, "OnShowRealCursor", bShowRealCursor, ShowRealCursorSource)                  \
    X(QuickSelectChange, "OnQuickSelectChange", bQuickSelectChange, QuickSelectChangeSource)      \
    X(OnHintButtonClicked, "OnHintButtonClicked", bOnHintButtonClicked, OnHintButtonClickedSource) \
    X(Galaxy_FocusSystem, "OnGalaxyFocusSystem", bGalaxyFocusSystem, Galaxy_FocusSystemSource)    \
    X(OnCancel, "OnCancel", bOnCancel, OnCancelSource)                                            \
    X(OnClearRoute, "OnClearRoute", bOnClearRoute, OnClearRouteSource)                            \
    X(OnOutpostEntrySelected, "OnOutpostEntrySelected", bOnOutpostEntrySelected,                  \
      OnOutpostEntrySelectedSource)                                                               \
    X(ExecuteRoute, "OnExecuteRoute", bExecuteRoute, ExecuteRouteSource)

namespace detail {

// What sets one star map event apart from the others: its sink's ProcessEvent by name (for the
// log), the receiver script's function, the setting that switches it, and the game's accessor of
// its source.
template <class Event>
struct StarMapEventTraits;

#define KESTROVA_STAR_MAP_EVENT_TRAITS(EVENT, FUNCTION, SETTING, SOURCE)                          \
    template <>                                                                                 \
    struct StarMapEventTraits<Events::StarMapMenu_##EVENT> {                                    \
        static constexpr const char* kCallbackName =                                            \
            "KestrovaStarMapMenu_" #EVENT "Class::ProcessEvent";                                \
        static constexpr const char* kPapyrusFunction = FUNCTION;                               \
        static constexpr std::atomic<bool> PluginSettingsRecord::*kSetting =                    \
            &PluginSettingsRecord::SETTING;                                                     \
        static constexpr std::uint64_t kSourceAccessorId = game::ids::SOURCE;                   \
    };
KESTROVA_STAR_MAP_EVENTS(KESTROVA_STAR_MAP_EVENT_TRAITS)
#undef KESTROVA_STAR_MAP_EVENT_TRAITS

// The work of every star map sink: reads the setting, builds the fuel payload (also when the
// setting is off, so the readings and their log lines happen either way) and calls the receiver
// script. Never throws: a failure is logged naming a_callbackName.
void ForwardStarMapEvent(const char* a_callbackName, const char* a_papyrusFunction,
                         const std::atomic<bool>& a_setting) noexcept;

// One star map sink class per event type. Stateless; one static instance each.
template <class Event>
class StarMapSink final : public RE::BSTEventSink<Event> {
public:
    using EventType = Event;
    using Traits = StarMapEventTraits<Event>;

    // The one instance, alive for the whole process.
    static StarMapSink* GetSingleton() noexcept
    {
        static StarMapSink instance;
        return &instance;
    }

    // Neither argument is used: every event carries the fuel meter's readings of its moment.
    // Always returns kContinue; never throws.
    RE::BSEventNotifyControl ProcessEvent(const Event&, RE::BSTEventSource<Event>*) noexcept override
    {
        ForwardStarMapEvent(Traits::kCallbackName, Traits::kPapyrusFunction,
                            PluginSettings.*Traits::kSetting);
        return RE::BSEventNotifyControl::kContinue;
    }

private:
    StarMapSink() = default;
};

}  // namespace detail

// The sink classes by their names: KestrovaStarMapMenu_OnCancelClass and so on.
#define KESTROVA_STAR_MAP_SINK_CLASS(EVENT, FUNCTION, SETTING, SOURCE) \
    using KestrovaStarMapMenu_##EVENT##Class = detail::StarMapSink<Events::StarMapMenu_##EVENT>;
KESTROVA_STAR_MAP_EVENTS(KESTROVA_STAR_MAP_SINK_CLASS)
#undef KESTROVA_STAR_MAP_SINK_CLASS

// Calls a_visit with each star map sink's instance, in the list's order.
template <class Visit>
void ForEachStarMapSink(Visit&& a_visit)
{
#define KESTROVA_VISIT_STAR_MAP_SINK(EVENT, FUNCTION, SETTING, SOURCE) \
    a_visit(KestrovaStarMapMenu_##EVENT##Class::GetSingleton());
    KESTROVA_STAR_MAP_EVENTS(KESTROVA_VISIT_STAR_MAP_SINK)
#undef KESTROVA_VISIT_STAR_MAP_SINK
}

#undef KESTROVA_STAR_MAP_EVENTS

}  // namespace kestrova
