#pragma once
// Menus, the UI object and the game's string handle.

#include <cstddef>
#include <cstdint>

#include "RE/Events.h"
#include "RE/Scaleform.h"

namespace RE {

// The game's handle for a string: one pointer-sized word naming the text in the game's string
// pool. Zero until MakeGameString fills it; ReleaseGameString hands it back.
struct GameString {
    const char* data{nullptr};

    // The text, or the empty text for a handle that names none.
    [[nodiscard]] const char* c_str() const noexcept { return data ? data : ""; }
};
static_assert(sizeof(GameString) == sizeof(void*));

// A menu of the game. The game owns it; the plug-in only looks. Layout (16 bytes as far as the
// plug-in reads): 0 the vtable, 8 uiMovie. Virtual slots, in Microsoft's order (RE/Abi.h):
// 0 ScalarDeletingDestructor, 1 GetMenuName.
class IMenu {
public:
    // Slot 0, the game's scalar deleting destructor. The plug-in never calls it: the game
    // destroys its menus itself.
    virtual void* ScalarDeletingDestructor(std::uint32_t a_flags) = 0;

    // Slot 1, QueryMenuName: the menu's name, a zero-terminated text that lives as long as the
    // menu. May be null.
    [[nodiscard]] virtual const char* GetMenuName() const = 0;

    // MenuMovie: the menu's Scaleform movie, or null.
    Scaleform::GFx::Movie* uiMovie{nullptr};

protected:
    IMenu() = default;
    IMenu(const IMenu&) = default;
    IMenu& operator=(const IMenu&) = default;
    ~IMenu() = default;
};
static_assert(sizeof(IMenu) == 16, "the vtable pointer, then uiMovie at offset 8");

// Sent by the UI object whenever a menu opens or closes (16 bytes).
struct MenuOpenCloseEvent {
    GameString menuName;   // 0: only its text is used
    bool opening{false};   // 8: true when the menu opens, false when it closes
};
static_assert(sizeof(MenuOpenCloseEvent) == 16);
static_assert(offsetof(MenuOpenCloseEvent, menuName) == 0);
static_assert(offsetof(MenuOpenCloseEvent, opening) == 8);

// The game's UI object (GameUI). Its layout is the game's; the one part the plug-in reaches is
// the menu open/close event source, which the game keeps inline at kMenuOpenCloseSourceOffset.
class UI {
public:
    static constexpr std::size_t kMenuOpenCloseSourceOffset = 0x18;

    UI() = delete;
    UI(const UI&) = delete;
    UI& operator=(const UI&) = delete;

    [[nodiscard]] BSTEventSource<MenuOpenCloseEvent>* GetMenuOpenCloseEventSource() noexcept
    {
        return reinterpret_cast<BSTEventSource<MenuOpenCloseEvent>*>(
            reinterpret_cast<std::byte*>(this) + kMenuOpenCloseSourceOffset);
    }
};

}  // namespace RE
