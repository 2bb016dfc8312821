#pragma once
// Reads variables of the star map menu's movie as text.

#include <string>

#include "RE/Menus.h"
#include "RE/Scaleform.h"

namespace kestrova {

// The ActionScript root of a_menu's movie, or null (logged) when the menu has no movie or the
// movie has no root. a_menu must not be null.
RE::Scaleform::GFx::ASMovieRootBase* GetMenuRoot(RE::IMenu* a_menu);

// The text of the variable at a_variablePath (a dotted path from the movie's root) of the held
// star map menu; the empty text on every failure, each logged. a_menuName must not be empty and
// selects nothing. Never throws; the value holder is released on every path.
std::string GetAS3VariableAsString(std::string a_menuName, std::string a_variablePath) noexcept;

// The text of one GFx value by its kind, empty for kinds that give none. Logs the null character
// and node cases. Needs no game: it only reads a_value.
std::string GFxValueToText(const RE::Scaleform::GFx::Value& a_value);

}  // namespace kestrova
