#pragma once
// What the UI object answers about the menus it holds (HostMenu.h). The UI object itself stands in
// EventSources.h, with the menu open/close source it carries.

#include <cstdint>

#include "RE/Menus.h"

namespace hostgame::detail {

// QueryMenuOpen: whether the named menu of the current world is open.
std::uint8_t QueryMenuOpenService(RE::UI* a_ui, const RE::GameString* a_menuName) noexcept;

}  // namespace hostgame::detail
