// The bridge's objects on the game: the console line and the command table on the game's console
// services, and the named functions of the command table over them.

#include "bridge/CommandTable.h"
#include "bridge/ConsoleCall.h"
#include "bridge/detail/GameModule.h"
#include "game/Services.h"

namespace kestrova {
namespace detail {

// Never destroyed, so the addresses they keep are resolved once for the whole process: a sink or
// the command may run while the process ends.
ConsoleLine& GameConsoleLine() noexcept
{
    static ConsoleLine* const line = new ConsoleLine(game::GameConsoleServices());
    return *line;
}

CommandTable& GameCommandTable() noexcept
{
    static CommandTable* const table = new CommandTable(game::GameConsoleServices(), SystemGameModule());
    return *table;
}

}  // namespace detail

RE::Script::SCRIPT_FUNCTION* GetFirstConsoleCommand()
{
    return detail::GameCommandTable().FirstCommand();
}

std::string GetAddressAsHex(std::uint64_t a_address)
{
    return detail::GetAddressAsHex(detail::SystemGameModule(), a_address);
}

}  // namespace kestrova
