#pragma once
// The game services the plug-in calls, each reached through its address identifier. Functions are
// resolved at each call; what must be kept (the console globals, the command table) is kept by
// the caller. Every identifier that cannot be resolved is fatal (REL::address_of_id). The console's
// services are a seam (ConsoleServices), handed to the bridge's code that uses them.

#include <cstdarg>
#include <cstdint>

#include "RE/Events.h"
#include "RE/Menus.h"
#include "RE/Scaleform.h"
#include "RE/Script.h"

namespace game {

// The address identifiers of the game functions and globals the plug-in uses.
namespace ids {
inline constexpr std::uint64_t RegisterEventSink = 34452;
inline constexpr std::uint64_t GameUI = 878339;                 // global: RE::UI*
inline constexpr std::uint64_t MakeGameString = 198219;
inline constexpr std::uint64_t ReleaseGameString = 36754;
inline constexpr std::uint64_t QueryMenuOpen = 187049;
inline constexpr std::uint64_t ExecuteConsoleCommand = 166307;
inline constexpr std::uint64_t ConsoleObject = 808335;          // global: the console's object
inline constexpr std::uint64_t ConsoleCommandTable = 841465;    // the first SCRIPT_FUNCTION record
inline constexpr std::uint64_t PrintToConsole = 166358;
inline constexpr std::uint64_t ConsoleOutputObject = 879277;    // global: the console output object

// EventSourceAccessor of each event type the plug-in listens to.
inline constexpr std::uint64_t LandingInputInProgressSource = 142192;
inline constexpr std::uint64_t MarkerGroupContainerVisibilityChangedSource = 142193;
inline constexpr std::uint64_t MarkerGroupEntryClickedSource = 142194;
inline constexpr std::uint64_t MarkerGroupEntryHoverChangedSource = 142195;
inline constexpr std::uint64_t ShowRealCursorSource = 142199;
inline constexpr std::uint64_t QuickSelectChangeSource = 142493;
inline constexpr std::uint64_t OnHintButtonClickedSource = 142949;
inline constexpr std::uint64_t Galaxy_FocusSystemSource = 142763;
inline constexpr std::uint64_t OnCancelSource = 142946;
inline constexpr std::uint64_t OnClearRouteSource = 142947;
inline constexpr std::uint64_t OnOutpostEntrySelectedSource = 142950;
inline constexpr std::uint64_t ExecuteRouteSource = 142945;
inline constexpr std::uint64_t SaveLoadEventSource = 129747;
}  // namespace ids

// The signatures of the game functions at those identifiers.
namespace signatures {
template <class Event>
using EventSourceAccessor = RE::BSTEventSource<Event>* (*)();
using RegisterEventSink = void (*)(void* a_source, RE::BSTEventDetail::SinkBase* a_sink);
using MakeGameString = RE::GameString* (*)(RE::GameString* a_string, const char* a_text,
                                           std::uint32_t a_flags);
using ReleaseGameString = void (*)(RE::GameString* a_string);
using QueryMenuOpen = std::uint8_t (*)(RE::UI* a_ui, const RE::GameString* a_menuName);
using ExecuteConsoleCommand = void (*)(void* a_console, const char* a_line);
using PrintToConsole = void (*)(void* a_consoleOutput, const char* a_format, std::va_list a_args);
}  // namespace signatures

#ifdef _WIN32
// PrintToConsole takes the C argument list; on 64-bit Windows every compiler makes it a plain
// pointer into the arguments, as Microsoft's does.
static_assert(sizeof(std::va_list) == sizeof(char*));
#endif

// EventSourceAccessor: the source of one event type, from the accessor at a_accessorId. Live once
// the game's data has loaded.
template <class Event>
RE::BSTEventSource<Event>* GetEventSource(std::uint64_t a_accessorId);

// RegisterEventSink: from now on the game calls a_sink for every event of a_source.
template <class Event>
void RegisterEventSink(RE::BSTEventSource<Event>* a_source, RE::BSTEventSink<Event>* a_sink);

// GameUI: the game's UI object, or null before the game made one.
RE::UI* GameUI();

// MakeGameString: fills a zeroed a_string with a handle naming a_text. Release it with
// ReleaseGameString.
void MakeGameString(RE::GameString& a_string, const char* a_text);
void ReleaseGameString(RE::GameString& a_string);

// QueryMenuOpen: whether the menu named by a_menuName is open; the game's one-byte answer.
std::uint8_t QueryMenuOpen(RE::UI* a_ui, const RE::GameString& a_menuName);

// The console's game services, as a seam: each method reaches one game function or global
// through its address identifier (REL::address_of_id: fatal when it cannot be resolved). Nothing
// is kept here; the bridge keeps the globals' addresses it needs.
class ConsoleServices {
public:
    virtual ~ConsoleServices() = default;

    // The address of the global that holds the console's object.
    virtual void** ConsoleObjectAddress() = 0;
    // ExecuteConsoleCommand: the function that runs one line on that object at once, as if typed.
    virtual signatures::ExecuteConsoleCommand ConsoleExecuteFunction() = 0;
    // The console command table's first record.
    virtual RE::Script::SCRIPT_FUNCTION* ConsoleCommandTableAddress() = 0;
    // The address of the global that holds the console output object.
    virtual void** ConsoleOutputObjectAddress() = 0;
    // PrintToConsole: called with that object, a printf-style format and an argument list.
    virtual signatures::PrintToConsole ConsolePrintFunction() = 0;
};

// The game's console services: one object, never destroyed. Windows build only.
ConsoleServices& GameConsoleServices() noexcept;

// --- implementation of the templates ------------------------------------------------------------
namespace detail {
void* GetEventSourceErased(std::uint64_t a_accessorId);
void RegisterEventSinkErased(void* a_source, RE::BSTEventDetail::SinkBase* a_sink);
}  // namespace detail

template <class Event>
RE::BSTEventSource<Event>* GetEventSource(std::uint64_t a_accessorId)
{
    return static_cast<RE::BSTEventSource<Event>*>(detail::GetEventSourceErased(a_accessorId));
}

template <class Event>
void RegisterEventSink(RE::BSTEventSource<Event>* a_source, RE::BSTEventSink<Event>* a_sink)
{
    detail::RegisterEventSinkErased(a_source, a_sink);
}

}  // namespace game
