#pragma once
// The game's menus and their movies, laid out as Microsoft's compiler lays out the game's: the
// menu object (IMenu: the vtable, then uiMovie), the movie record, the movie's ActionScript root
// (ASMovieRootBase: the vtable), and the movie side that owns what a filled GFx value refers to
// (ObjectInterface: the vtable). All of a showing, the values' characters and managed string
// nodes included, sits on guarded pages (GuardedPages.h) freed with the menu after its close.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "GuardedPages.h"
#include "MsObjectModel.h"
#include "diag/Mutex.h"
#include "RE/Menus.h"
#include "RE/Scaleform.h"
#include "hostgame/MovieVariable.h"
#include "hostgame/Records.h"

namespace hostgame::detail {

class HostMenu;
class Inside;
struct HandedOutValue;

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

// The movie side of a showing's values as the game's compiler lays it out.
struct ValueOwnerObject {
    const msabi::Slot* vtable;  // 0
};

// A movie variable as the movie keeps it.
struct StoredVariable {
    std::uint32_t typeWord = 0;
    RE::Scaleform::GFx::Value::Payload rawPayload{.object = nullptr};
    bool raw = false;
    MovieVariable value;
    std::wstring wide;  // kWideString: the text in 16-bit characters
};

// What the game makes when a menu is shown and destroys after its closing event: the menu object,
// its movie, the movie's root and the owner of the values it hands out, in one block on pages of
// their own (GuardedPages.h).
struct MenuIncarnation {
    MenuObject object;
    RE::Scaleform::GFx::Movie movie;
    MovieRootObject root;
    ValueOwnerObject valueOwner;  // every value this showing fills names it
    std::uint64_t objectStandIn;  // what kObject values point at
};

// One menu of the game as the game knows it across its showings: its name, what a scenario set
// on it (variables, movie state), whether it is open, and its live object while it has one. The
// bookkeeping never moves; the object is made anew when the menu is shown after it was freed.
class HostMenu {
public:
    // a_keepObjects: the object is made once and never freed (the "keep menus" switch).
    HostMenu(std::string a_name, bool a_keepObjects);
    HostMenu(const HostMenu&) = delete;
    HostMenu& operator=(const HostMenu&) = delete;

    // The address a plug-in is handed for this menu: its live object, made if it has none.
    [[nodiscard]] RE::IMenu* GameObject();
    [[nodiscard]] const std::string& Name() const noexcept { return m_name; }

    // Kept for the menu's next objects too, as the game loads the same movie again.
    void SetMovieState(MovieState a_state) noexcept;

    // Destroys the live object, its movie, its root and what the values it handed out refer to
    // (unless objects are kept): a later use of any of them faults and is reported as a use of
    // this menu after it was freed. Values not released by then stay counted in the ledger.
    void FreeObject() noexcept;

    // The root's variable query: fills a_value, which the caller must have left undefined, with
    // what it refers to on this showing's pages, and counts it in the ledger.
    bool GetVariable(Inside& a_inside, RE::Scaleform::GFx::Value* a_value, const char* a_path)
        KESTROVA_REQUIRES(a_inside);

    // A released value's block, from the showing a_showing, may be handed out again; a showing
    // already freed took its blocks with it.
    void GiveBackValueStorage(std::uint64_t a_showing, const void* a_storage) noexcept;

    // A menu of a world that ended: kept alive for plug-ins still holding it, with no content.
    void Retire() noexcept { variables.clear(); }

    std::map<std::string, StoredVariable, std::less<>> variables;
    bool open = false;
    bool changing = false;  // a show or hide of it is under way (MenuChange); under the world's lock

private:
    void ApplyMovieState() noexcept;

    // Puts what a_stored refers to on this showing's pages and gives the value's type word and
    // payload; a_handed (this showing's, unfilled) learns the block it took, if any.
    void Fill(const StoredVariable& a_stored, std::uint32_t& a_type, RE::Scaleform::GFx::Value::Payload& a_payload,
              HandedOutValue& a_handed);

    std::string m_name;
    bool m_keepObjects;
    MovieState m_movieState = MovieState::kMovieWithRoot;
    MenuIncarnation* m_live = nullptr;  // null: freed, or never made
    std::uint64_t m_showing = 0;  // which showing the live object is: counts up with each one made
    GuardedPool m_values;  // the live showing's value characters and managed string nodes
};

// The menus' part of a world: every menu by name, and who hears of a menu coming up.
struct MenuState {
    std::map<std::string, std::unique_ptr<HostMenu>, std::less<>> menus;
    std::vector<std::function<void(RE::IMenu*)>> observers;
    bool keepObjects = false;  // WorldOptions::keepMenus
    kestrova::ConditionVariable changeEnded;  // notified under the lock as each MenuChange ends

    // The menu of that name, made if new.
    HostMenu& Named(std::string_view a_name);
};

// One show or hide of a menu, from its first callback to its last event and the freeing of its
// object: the game brings a menu up and takes it down one step at a time, so a show or hide of
// the same menu on another thread waits for it (with the lock let go). Thus a menu callback is
// never handed an object that a hide frees before the callback returns, and a closing event
// never comes between a showing's callbacks and its opening event. Made and ended inside the door.
class MenuChange {
public:
    MenuChange(Inside& a_inside, HostMenu& a_menu) KESTROVA_REQUIRES(a_inside);
    MenuChange(const MenuChange&) = delete;
    MenuChange& operator=(const MenuChange&) = delete;
    ~MenuChange();

private:
    // The work of the constructor and the destructor, which the analysis does not look into.
    void Begin() KESTROVA_REQUIRES(m_inside);
    void End() KESTROVA_REQUIRES(m_inside);

    Inside& m_inside;
    HostMenu& m_menu;
};

}  // namespace hostgame::detail
