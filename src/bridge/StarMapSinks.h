#pragma once
// The twelve star map sinks: each forwards its event to the receiver script's function of that
// event, with the fuel meter's two readings, when the event's setting is on.

#include <atomic>
#include <cstdint>

#include "RE/Events.h"
#include "game/Services.h"
#include "settings/Settings.h"

namespace kestrova {
namespace detail {

// What sets one star map event apart from the others: the receiver script's function, the
// setting that switches it, and the game's accessor of its source.
template <class Event>
struct StarMapEventTraits;

#define KESTROVA_STAR_MAP_EVENT(EVENT, FUNCTION, SETTING, SOURCE)                     \
    template <>                                                                       \
    struct StarMapEventTraits<Events::EVENT> {                                        \
        static constexpr const char* kPapyrusFunction = FUNCTION;                     \
        static constexpr std::atomic<bool> PluginSettingsRecord::*kSetting =          \
            &PluginSettingsRecord::SETTING;                                           \
        static constexpr std::uint64_t kSourceAccessorId = game::ids::SOURCE;         \
    };

// The function names do not follow one rule ("OnCancel", "OnGalaxyFocusSystem"): the receiver
// script defines exactly these.
KESTROVA_STAR_MAP_EVENT(StarMapMenu_LandingInputInProgress, "OnLandingInputInProgress",
                        bLandingInputInProgress, LandingInputInProgressSource)
KESTROVA_STAR_MAP_EVENT(StarMapMenu_MarkerGroupContainerVisibilityChanged,
                        "OnMarkerGroupContainerVisibilityChanged",
                        bMarkerGroupContainerVisibilityChanged,
                        MarkerGroupContainerVisibilityChangedSource)
KESTROVA_STAR_MAP_EVENT(StarMapMenu_MarkerGroupEntryClicked, "OnMarkerGroupEntryClicked",
                        bMarkerGroupEntryClicked, MarkerGroupEntryClickedSource)
KESTROVA_STAR_MAP_EVENT(StarMapMenu_MarkerGroupEntryHoverChanged, "OnMarkerGroupEntryHoverChanged",
                        bMarkerGroupEntryHoverChanged, MarkerGroupEntryHoverChangedSource)
KESTROVA_STAR_MAP_EVENT(StarMapMenu_ShowRealCursor, "OnShowRealCursor", bShowRealCursor,
                        ShowRealCursorSource)
KESTROVA_STAR_MAP_EVENT(StarMapMenu_QuickSelectChange, "OnQuickSelectChange", bQuickSelectChange,
                        QuickSelectChangeSource)
KESTROVA_STAR_MAP_EVENT(StarMapMenu_OnHintButtonClicked, "OnHintButtonClicked",
                        bOnHintButtonClicked, OnHintButtonClickedSource)
KESTROVA_STAR_MAP_EVENT(StarMapMenu_Galaxy_FocusSystem, "OnGalaxyFocusSystem", bGalaxyFocusSystem,
                        Galaxy_FocusSystemSource)
KESTROVA_STAR_MAP_EVENT(StarMapMenu_OnCancel, "OnCancel", bOnCancel, OnCancelSource)
KESTROVA_STAR_MAP_EVENT(StarMapMenu_OnClearRoute, "OnClearRoute", bOnClearRoute,
                        OnClearRouteSource)
KESTROVA_STAR_MAP_EVENT(StarMapMenu_OnOutpostEntrySelected, "OnOutpostEntrySelected",
                        bOnOutpostEntrySelected, OnOutpostEntrySelectedSource)
KESTROVA_STAR_MAP_EVENT(StarMapMenu_ExecuteRoute, "OnExecuteRoute", bExecuteRoute,
                        ExecuteRouteSource)

#undef KESTROVA_STAR_MAP_EVENT

// The work of every star map sink: reads the setting, builds the fuel payload (also when the
// setting is off, so the readings and their log lines happen either way) and calls the receiver
// script. Never throws: a failure is logged naming a_papyrusFunction.
void ForwardStarMapEvent(const char* a_papyrusFunction, const std::atomic<bool>& a_setting) noexcept;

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
        ForwardStarMapEvent(Traits::kPapyrusFunction, PluginSettings.*Traits::kSetting);
        return RE::BSEventNotifyControl::kContinue;
    }

private:
    StarMapSink() = default;
};

}  // namespace detail

using KestrovaStarMapMenu_LandingInputInProgressClass =
    detail::StarMapSink<Events::StarMapMenu_LandingInputInProgress>;
using KestrovaStarMapMenu_MarkerGroupContainerVisibilityChangedClass =
    detail::StarMapSink<Events::StarMapMenu_MarkerGroupContainerVisibilityChanged>;
using KestrovaStarMapMenu_MarkerGroupEntryClickedClass =
    detail::StarMapSink<Events::StarMapMenu_MarkerGroupEntryClicked>;
using KestrovaStarMapMenu_MarkerGroupEntryHoverChangedClass =
    detail::StarMapSink<Events::StarMapMenu_MarkerGroupEntryHoverChanged>;
using KestrovaStarMapMenu_ShowRealCursorClass = detail::StarMapSink<Events::StarMapMenu_ShowRealCursor>;
using KestrovaStarMapMenu_QuickSelectChangeClass =
    detail::StarMapSink<Events::StarMapMenu_QuickSelectChange>;
using KestrovaStarMapMenu_OnHintButtonClickedClass =
    detail::StarMapSink<Events::StarMapMenu_OnHintButtonClicked>;
using KestrovaStarMapMenu_Galaxy_FocusSystemClass =
    detail::StarMapSink<Events::StarMapMenu_Galaxy_FocusSystem>;
using KestrovaStarMapMenu_OnCancelClass = detail::StarMapSink<Events::StarMapMenu_OnCancel>;
using KestrovaStarMapMenu_OnClearRouteClass = detail::StarMapSink<Events::StarMapMenu_OnClearRoute>;
using KestrovaStarMapMenu_OnOutpostEntrySelectedClass =
    detail::StarMapSink<Events::StarMapMenu_OnOutpostEntrySelected>;
using KestrovaStarMapMenu_ExecuteRouteClass = detail::StarMapSink<Events::StarMapMenu_ExecuteRoute>;

}  // namespace kestrova
