/*
 * Reaches the game's functions and globals by identifier, resolving each address through
 * REL::address_of_id and casting it to the type needed. The free functions call or read the game
 * at once, while GameConsole only hands out addresses and function pointers. No address is kept
 * here, so every use repeats the lookup, and an unknown identifier is fatal.
 */
#include "game/Services.h"

#include "REL/Relocation.h"

namespace game {
namespace {

template <class Function>
Function function_at(std::uint64_t a_id)
{
    // Nothing checks this cast: Function must match the signature of the code that a_id names.
    return reinterpret_cast<Function>(REL::address_of_id(a_id));
}

}  // namespace

namespace detail {

void* GetEventSourceErased(std::uint64_t a_accessorId)
{
    // Every accessor has the same shape; the event type only names what the pointer points at.
    using Accessor = void* (*)();
    return function_at<Accessor>(a_accessorId)();
}

void RegisterEventSinkErased(void* a_source, RE::BSTEventDetail::SinkBase* a_sink)
{
    function_at<signatures::RegisterEventSink>(ids::RegisterEventSink)(a_source, a_sink);
}

}  // namespace detail

RE::UI* GameUI()
{
    // The address is that of a pointer variable, hence the dereference; it is read anew on each
    // call, so a null there comes back as null.
    return *reinterpret_cast<RE::UI**>(REL::address_of_id(ids::GameUI));
}

void MakeGameString(RE::GameString& a_string, const char* a_text)
{
    function_at<signatures::MakeGameString>(ids::MakeGameString)(&a_string, a_text, 0);
}

void ReleaseGameString(RE::GameString& a_string)
{
    function_at<signatures::ReleaseGameString>(ids::ReleaseGameString)(&a_string);
}

std::uint8_t QueryMenuOpen(RE::UI* a_ui, const RE::GameString& a_menuName)
{
    // The game's byte is passed on as it is, not reduced to a bool.
    return function_at<signatures::QueryMenuOpen>(ids::QueryMenuOpen)(a_ui, &a_menuName);
}

namespace {

class GameConsole final : public ConsoleServices {
public:
    void** ConsoleObjectAddress() override
    {
        // Unlike GameUI, this leaves the variable unread, so the caller sees its value when it
        // dereferences.
        return reinterpret_cast<void**>(REL::address_of_id(ids::ConsoleObject));
    }

    signatures::ExecuteConsoleCommand ConsoleExecuteFunction() override
    {
        return function_at<signatures::ExecuteConsoleCommand>(ids::ExecuteConsoleCommand);
    }

    RE::Script::SCRIPT_FUNCTION* ConsoleCommandTableAddress() override
    {
        return reinterpret_cast<RE::Script::SCRIPT_FUNCTION*>(REL::address_of_id(ids::ConsoleCommandTable));
    }

    void** ConsoleOutputObjectAddress() override
    {
        return reinterpret_cast<void**>(REL::address_of_id(ids::ConsoleOutputObject));
    }

    signatures::PrintToConsole ConsolePrintFunction() override
    {
        return function_at<signatures::PrintToConsole>(ids::PrintToConsole);
    }
};

}  // namespace

ConsoleServices& GameConsoleServices() noexcept
{
    // Never destroyed: a sink or the command may run while the process ends.
    static GameConsole* const console = new GameConsole();
    return *console;
}

}  // namespace game
