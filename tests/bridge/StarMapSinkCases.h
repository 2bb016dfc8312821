#pragma once
// The twelve star map sinks as the tests name them, written out letter for letter (the log and the
// receiver script must see exactly these names), with a way to call each sink as the game does.

#include <ostream>

#include "bridge/StarMapSinks.h"

namespace kestrova::testing {

struct StarMapSinkCase {
    const char* sinkClass;        // the class, as its guard's log line names it
    const char* eventName;        // the event type without its namespace
    const char* papyrusFunction;  // the receiver script's function
    RE::BSEventNotifyControl (*process)();  // the sink's ProcessEvent, with an event of its type
};

inline void PrintTo(const StarMapSinkCase& a_case, std::ostream* a_out) { *a_out << a_case.eventName; }

template <class Sink>
RE::BSEventNotifyControl ProcessEvent()
{
    return Sink::GetSingleton()->ProcessEvent(typename Sink::EventType{}, nullptr);
}

// In the order start-up registers them.
inline const StarMapSinkCase kStarMapSinkCases[] = {
    {"KestrovaStarMapMenu_LandingInputInProgressClass", "StarMapMenu_LandingInputInProgress",
     "OnLandingInputInProgress", &ProcessEvent<KestrovaStarMapMenu_LandingInputInProgressClass>},
    {"KestrovaStarMapMenu_MarkerGroupContainerVisibilityChangedClass",
     "StarMapMenu_MarkerGroupContainerVisibilityChanged", "OnMarkerGroupContainerVisibilityChanged",
     &ProcessEvent<KestrovaStarMapMenu_MarkerGroupContainerVisibilityChangedClass>},
    {"KestrovaStarMapMenu_MarkerGroupEntryClickedClass", "StarMapMenu_MarkerGroupEntryClicked",
     "OnMarkerGroupEntryClicked", &ProcessEvent<KestrovaStarMapMenu_MarkerGroupEntryClickedClass>},
    {"KestrovaStarMapMenu_MarkerGroupEntryHoverChangedClass", "StarMapMenu_MarkerGroupEntryHoverChanged",
     "OnMarkerGroupEntryHoverChanged", &ProcessEvent<KestrovaStarMapMenu_MarkerGroupEntryHoverChangedClass>},
    {"KestrovaStarMapMenu_ShowRealCursorClass", "StarMapMenu_ShowRealCursor", "OnShowRealCursor",
     &ProcessEvent<KestrovaStarMapMenu_ShowRealCursorClass>},
    {"KestrovaStarMapMenu_QuickSelectChangeClass", "StarMapMenu_QuickSelectChange", "OnQuickSelectChange",
     &ProcessEvent<KestrovaStarMapMenu_QuickSelectChangeClass>},
    {"KestrovaStarMapMenu_OnHintButtonClickedClass", "StarMapMenu_OnHintButtonClicked", "OnHintButtonClicked",
     &ProcessEvent<KestrovaStarMapMenu_OnHintButtonClickedClass>},
    {"KestrovaStarMapMenu_Galaxy_FocusSystemClass", "StarMapMenu_Galaxy_FocusSystem", "OnGalaxyFocusSystem",
     &ProcessEvent<KestrovaStarMapMenu_Galaxy_FocusSystemClass>},
    {"KestrovaStarMapMenu_OnCancelClass", "StarMapMenu_OnCancel", "OnCancel",
     &ProcessEvent<KestrovaStarMapMenu_OnCancelClass>},
    {"KestrovaStarMapMenu_OnClearRouteClass", "StarMapMenu_OnClearRoute", "OnClearRoute",
     &ProcessEvent<KestrovaStarMapMenu_OnClearRouteClass>},
    {"KestrovaStarMapMenu_OnOutpostEntrySelectedClass", "StarMapMenu_OnOutpostEntrySelected",
     "OnOutpostEntrySelected", &ProcessEvent<KestrovaStarMapMenu_OnOutpostEntrySelectedClass>},
    {"KestrovaStarMapMenu_ExecuteRouteClass", "StarMapMenu_ExecuteRoute", "OnExecuteRoute",
     &ProcessEvent<KestrovaStarMapMenu_ExecuteRouteClass>},
};

}  // namespace kestrova::testing
