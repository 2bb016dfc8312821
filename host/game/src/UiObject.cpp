/*
 * Holds the one UI object that all worlds share and answers whether a menu is open, checking the
 * object's address before it looks the name up in the current world.
 */
#include "UiObject.h"

#include <string_view>

#include "Door.h"
#include "HostMenu.h"
#include "Recording.h"

namespace hostgame::detail {

HostUiObject g_uiObject{{}, {static_cast<std::uint32_t>(kMenuOpenCloseSourceIndex)}};
RE::UI* g_uiGlobal = nullptr;

RE::UI* UiObject() noexcept { return reinterpret_cast<RE::UI*>(&g_uiObject); }

std::uint8_t QueryMenuOpenService(RE::UI* a_ui, const RE::GameString* a_menuName) noexcept
{
    return Door("QueryMenuOpen called", std::uint8_t{0}, [&](Inside& a_inside) KESTROVA_REQUIRES(a_inside) -> std::uint8_t {
        if (a_ui != UiObject()) {
            a_inside.Complain("QueryMenuOpen: " + Hex(a_ui) + " is not the UI object");
            return 0;
        }
        // A missing name or text reads as not open and draws no complaint, unlike a wrong UI
        // object.
        if (!a_menuName || !a_menuName->data) {
            return 0;
        }
        const auto& menus = a_inside.Menus().menus;
        const auto found = menus.find(std::string_view(a_menuName->data));
        return found != menus.end() && found->second->open ? 1 : 0;
    });
}

}  // namespace hostgame::detail
