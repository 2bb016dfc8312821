#pragma once
// The game's menus and their movies, laid out as Microsoft's compiler lays out the game's: the
// menu object (IMenu: the vtable, then uiMovie), the movie record, the movie's ActionScript root
// (ASMovieRootBase: the vtable), and the movie side that owns what a filled GFx value refers to
// (ObjectInterface: the vtable).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "MsObjectModel.h"
#include "RE/Menus.h"
#include "RE/Scaleform.h"
#include "hostgame/MovieVariable.h"
#include "hostgame/World.h"

namespace hostgame::detail {

class HostMenu;
class Inside;

// A menu as the game's compiler lays it out: what a plug-in reads of an RE::IMenu, then the
// stand-in's own word.
struct MenuObject {
    const msabi::Slot* vtable;                 // 0
    RE::Scaleform::GFx::Movie* uiMovie;        // 8
    HostMenu* menu;                            // 16: the stand-in's
};

// A movie's ActionScript root as the game's compiler lays it out.
struct MovieRootObject {
    const msabi::Slot* vtable;  // 0
    HostMenu* menu;             // 8: the stand-in's
};

// A movie variable as the movie keeps it.
struct StoredVariable {
    std::uint32_t typeWord = 0;
    RE::Scaleform::GFx::Value::Payload rawPayload{.object = nullptr};
    bool raw = false;
    MovieVariable value;
    std::wstring wide;  // kWideString: the text in 16-bit characters
};

// One menu of the game, with its movie and root. Never moves: plug-ins keep its address.
class HostMenu {
public:
    explicit HostMenu(std::string a_name);
    HostMenu(const HostMenu&) = delete;
    HostMenu& operator=(const HostMenu&) = delete;

    // The address a plug-in is handed for this menu.
    [[nodiscard]] RE::IMenu* GameObject() noexcept { return reinterpret_cast<RE::IMenu*>(&m_object); }
    [[nodiscard]] const std::string& Name() const noexcept { return m_name; }

    void SetMovieState(MovieState a_state) noexcept;

    // The root's variable query: fills a_value, which the caller must have left undefined.
    bool GetVariable(Inside& a_inside, RE::Scaleform::GFx::Value* a_value, const char* a_path);

    // A menu of a world that ended: kept alive for plug-ins still holding it, with no content.
    void Retire() noexcept { variables.clear(); }

    std::map<std::string, StoredVariable, std::less<>> variables;
    bool open = false;
    std::uint64_t objectStandIn = 0;  // what kObject values point at

private:
    MenuObject m_object;
    RE::Scaleform::GFx::Movie m_movie;
    MovieRootObject m_root;
    std::string m_name;
};

// The menus' part of a world: every menu by name, and who hears of a menu coming up.
struct MenuState {
    std::map<std::string, std::unique_ptr<HostMenu>, std::less<>> menus;
    std::vector<std::function<void(RE::IMenu*)>> observers;

    // The menu of that name, made if new.
    HostMenu& Named(std::string_view a_name);
};

// QueryMenuOpen: whether the named menu of the current world is open.
std::uint8_t QueryMenuOpenService(RE::UI* a_ui, const RE::GameString* a_menuName) noexcept;

}  // namespace hostgame::detail
