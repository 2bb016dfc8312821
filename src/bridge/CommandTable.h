#pragma once
// The console command table: its first record, found once, and the taking over of the
// "SetSubgraphToDebug" entry for the plug-in's command. System-free on the game's console services
// (game/Services.h) and the game module's base (bridge/detail/GameModule.h), both handed in.

#include <cstdint>
#include <string>

#include "RE/Script.h"
#include "bridge/detail/GameModule.h"
#include "bridge/detail/ResolvedOnce.h"
#include "game/Services.h"

namespace kestrova {

// The parameter table written into the taken-over entry: one optional text parameter.
extern RE::Script::SCRIPT_PARAMETER KestrovaRequestCallbackParams[1];

// The first record of the game's console command table (resolved once), or null (logged). Any
// thread; the first callers may race, and one resolution serves them all. Windows build only.
RE::Script::SCRIPT_FUNCTION* GetFirstConsoleCommand();

// a_address relative to Starfield.exe ("Starfield.exe + 0x2AF"), the bare upper-case hexadecimal
// address when the module is not found, the empty text for 0. Windows build only.
std::string GetAddressAsHex(std::uint64_t a_address);

namespace detail {

// GetAddressAsHex against a_module; the module is not asked for an address of 0.
std::string GetAddressAsHex(GameModule& a_module, std::uint64_t a_address);

// The game's command table on a_services and a_module (which must outlive it).
class CommandTable {
public:
    CommandTable(game::ConsoleServices& a_services, GameModule& a_module) noexcept
        : m_services(a_services), m_module(a_module)
    {
    }
    CommandTable(const CommandTable&) = delete;
    CommandTable& operator=(const CommandTable&) = delete;

    // GetFirstConsoleCommand on this table: its first record, resolved on the first call, once,
    // however many threads make first calls together; or null (logged). Every call logs the
    // record found. Any thread.
    RE::Script::SCRIPT_FUNCTION* FirstCommand();

    // Takes over the "SetSubgraphToDebug" entry with a_handler as its function and
    // KestrovaRequestCallbackParams as its parameters (Install_Command_KestrovaPapyrusCallback
    // passes the plug-in's handler). True when taken; false (logged, and printed in the console
    // when the entry is missing) otherwise. Writes into the game's table: called once, on one
    // thread (the first-record lookup it makes may race other callers). The console output's
    // global is resolved on the first print, once.
    bool TakeOverRequestCommand(RE::Script::ExecuteHandler a_handler);

private:
    // PrintToConsole of a_text with an empty argument list.
    void Print(const char* a_text);

    game::ConsoleServices& m_services;
    GameModule& m_module;
    ResolvedOnce<RE::Script::SCRIPT_FUNCTION*> m_firstCommand;
    ResolvedOnce<void**> m_consoleOutputAddress;
};

// The command table on the game's console services and the system's game module: one object,
// never destroyed. Windows build only.
CommandTable& GameCommandTable() noexcept;

}  // namespace detail
}  // namespace kestrova
