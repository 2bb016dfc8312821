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

// A menu of the game. The game owns it; the plug-in only looks.
class IMenu {
public:
    virtual ~IMenu() = default;

    // QueryMenuName: the menu's name, a zero-terminated text that lives as long as the menu.
    [[nodiscard]] virtual const char* GetMenuName() const = 0;

    // MenuMovie: the menu's Scaleform movie, or null.
    Scaleform::GFx::Movie* uiMovie{nullptr};

protected:
    IMenu() = default;
};

// Sent by the UI object whenever a menu opens or closes.
struct MenuOpenCloseEvent {
    GameString menuName;   // only its text is used
    bool opening{false};   // true when the menu opens, false when it closes
};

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
