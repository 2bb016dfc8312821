#pragma once
// The names of the events the game delivers to plug-in sinks by scenario: the twelve star map
// events (their types without the namespace) and the save/load event, in the order of the game's
// sources. Needs no operating system, so a scenario is checked whole before the game exists.

#include <array>
#include <string_view>

namespace hostgame {

inline constexpr std::array<std::string_view, 13> kEventNames{
    "StarMapMenu_LandingInputInProgress", "StarMapMenu_MarkerGroupContainerVisibilityChanged",
    "StarMapMenu_MarkerGroupEntryClicked", "StarMapMenu_MarkerGroupEntryHoverChanged", "StarMapMenu_ShowRealCursor",
    "StarMapMenu_QuickSelectChange", "StarMapMenu_OnHintButtonClicked", "StarMapMenu_Galaxy_FocusSystem",
    "StarMapMenu_OnCancel", "StarMapMenu_OnClearRoute", "StarMapMenu_OnOutpostEntrySelected",
    "StarMapMenu_ExecuteRoute", "SaveLoadEvent"};

}  // namespace hostgame
