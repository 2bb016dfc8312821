// Reloads the settings after each save or load of a game, unless the main or pause menu is open.

#include <cstdint>
#include <string>

#include "diag/CallbackGuard.h"
#include "diag/Log.h"
#include "game/Services.h"
#include "settings/SaveLoadSink.h"
#include "settings/Settings.h"

namespace kestrova {
namespace {

// A game string naming a menu for one query, handed back to the game when it goes out of scope,
// whether the query returned or threw.
class MenuNameString {
public:
    explicit MenuNameString(const char* a_menuName)
    {
        game::MakeGameString(m_handle, a_menuName);
        m_made = true;
    }
    MenuNameString(const MenuNameString&) = delete;
    MenuNameString& operator=(const MenuNameString&) = delete;
    ~MenuNameString() noexcept
    {
        if (m_made) {
            game::ReleaseGameString(m_handle);
        }
    }

    [[nodiscard]] const RE::GameString& Handle() const noexcept { return m_handle; }

private:
    RE::GameString m_handle{};  // zero until the game fills it
    bool m_made{false};
};

std::uint8_t IsMenuOpen(RE::UI* a_ui, const char* a_menuName)
{
    const MenuNameString name(a_menuName);
    return game::QueryMenuOpen(a_ui, name.Handle());
}

}  // namespace

KestrovaSaveLoadEventClass* KestrovaSaveLoadEventClass::GetSingleton() noexcept
{
    static KestrovaSaveLoadEventClass singleton;
    return &singleton;
}

RE::BSEventNotifyControl KestrovaSaveLoadEventClass::ProcessEvent(
    const Events::SaveLoadEvent& /*a_event*/, RE::BSTEventSource<Events::SaveLoadEvent>* /*a_source*/) noexcept
{
    diag::GuardCallback("KestrovaSaveLoadEventClass::ProcessEvent", [] {
        std::string message;

        RE::UI* ui = game::GameUI();
        if (ui == nullptr) {
            // The game's menu query would dereference it; without the UI nothing can be asked.
            diag::Error("SaveLoadEvent   -->   the UI object is missing; settings not reloaded.");
            return;
        }
        const std::uint8_t mainMenuOpen = IsMenuOpen(ui, "MainMenu");

        ui = game::GameUI();
        if (ui == nullptr) {
            diag::Error("SaveLoadEvent   -->   the UI object is missing; settings not reloaded.");
            return;
        }
        const std::uint8_t pauseMenuOpen = IsMenuOpen(ui, "PauseMenu");

        message += " bIsMainMenuOpen = [";
        message += std::to_string(static_cast<unsigned>(mainMenuOpen));
        message += "]. bIsPauseMenuOpen [";
        message += std::to_string(static_cast<unsigned>(pauseMenuOpen));
        message += "].";

        if (mainMenuOpen != 0 || pauseMenuOpen != 0) {
            message += " Couldn't reload settings.";
            diag::Info("SaveLoadEvent   -->   Event received. {}", message);
        } else {
            message += " Reloading settings...";
            diag::Info("SaveLoadEvent   -->   Event received. {}", message);
            ReloadSettings();
        }
    });
    return RE::BSEventNotifyControl::kContinue;
}

}  // namespace kestrova
