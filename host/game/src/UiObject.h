#pragma once
// The UI object: the menu open/close source it carries (delivered from EventSources.h) and what it
// answers about the menus it holds (HostMenu.h).

#include <cstddef>
#include <cstdint>

#include "RE/Menus.h"

namespace hostgame::detail {

// A source as a plug-in holds it: an opaque address that the game maps back to its sink list.
struct HostEventSource {
    std::uint32_t index;
};

// The game's sources by index: the accessors' (twelve star map events, save/load), then the UI
// object's menu open/close source.
inline constexpr std::size_t kAccessorSourceCount = 13;
inline constexpr std::size_t kMenuOpenCloseSourceIndex = kAccessorSourceCount;
inline constexpr std::size_t kSourceCount = kAccessorSourceCount + 1;

// The UI object. Only its menu open/close source is reached from outside, at the offset the
// plug-in's declaration of the UI gives; the words before it stand for the game's own members.
struct HostUiObject {
    std::uint64_t gameMembers[3];
    HostEventSource menuOpenCloseSource;
};
static_assert(offsetof(HostUiObject, menuOpenCloseSource) == RE::UI::kMenuOpenCloseSourceOffset);

// The UI object and the global that holds it (null with WorldOptions::noUi). Static: every world
// shares their addresses.
extern HostUiObject g_uiObject;
extern RE::UI* g_uiGlobal;

// The UI object as the plug-in sees it. Any thread.
[[nodiscard]] RE::UI* UiObject() noexcept;

// QueryMenuOpen: whether the named menu of the current world is open.
std::uint8_t QueryMenuOpenService(RE::UI* a_ui, const RE::GameString* a_menuName) noexcept;

}  // namespace hostgame::detail
