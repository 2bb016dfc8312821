// Reads variables of the star map menu's movie as text.

#include <exception>

#include "diag/Log.h"
#include "starmap/MenuTracking.h"
#include "starmap/MovieVariable.h"

namespace kestrova {

RE::Scaleform::GFx::ASMovieRootBase* GetMenuRoot(RE::IMenu* a_menu)
{
    RE::Scaleform::GFx::ASMovieRootBase* root = nullptr;
    if (a_menu != nullptr && a_menu->uiMovie != nullptr) {
        root = a_menu->uiMovie->asMovieRoot;
    }
    if (root == nullptr) {
        diag::Error("GetMenuRoot: error: theMenu.root couldn't be found.");
    }
    return root;
}

std::string GetAS3VariableAsString(std::string a_menuName, std::string a_variablePath) noexcept
{
    if (a_menuName.empty() || a_variablePath.empty()) {
        return {};
    }
    try {
        // The menu is taken once, and stays alive until the read ends: the menu's closing event
        // on the interface thread waits for it, and the game frees the menu only after that
        // event. Every call into the game's menu, movie, root and value lies inside the read, so
        // it is let go also when the game catches, above the plug-in, a fault raised in them.
        return ReadStarMapMenu([&a_variablePath](RE::IMenu* a_menu) -> std::string {
            if (a_menu == nullptr) {
                diag::Error("GetAS3VariableAsString   -->   theMenu is nullptr.");
                return {};
            }
            RE::Scaleform::GFx::ASMovieRootBase* const root = GetMenuRoot(a_menu);
            if (root == nullptr) {
                diag::Error("GetAS3VariableAsString   -->   menuRoot is nullptr.");
                return {};
            }

            // Released by its destructor on every way out of this body but the game's unwind (a
            // fault the game raised and caught above the plug-in: the value then stays the
            // movie's, as nothing may call into a game that just faulted), and before the read
            // ends: the release calls back into the menu's movie.
            RE::Scaleform::GFx::Value value;
            if (!root->GetVariable(&value, a_variablePath.c_str())) {
                diag::Error("GetAS3VariableAsString   -->   GFxValue is nullptr.");
                return {};
            }
            std::string text = GFxValueToText(value);
            if (text.empty()) {
                diag::Error("GetAS3VariableAsString   -->   returning empty string.");
            }
            return text;
        });
    } catch (const std::exception& e) {
        diag::Error("GetAS3VariableAsString   -->   reading {} failed: {}", a_variablePath, e.what());
    } catch (...) {
        diag::Error("GetAS3VariableAsString   -->   reading {} failed.", a_variablePath);
    }
    return {};
}

}  // namespace kestrova
