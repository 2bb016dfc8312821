#pragma once
// The game's event sources, the UI object that carries the menu open/close source, and the
// delivery of events to the sinks plug-ins register.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "RE/Menus.h"
#include "diag/ThreadSafety.h"
#include "hostgame/Records.h"

namespace hostgame::detail {

class Inside;

// A source as a plug-in holds it: an opaque address that the game maps back to its sink list.
struct HostEventSource {
    std::uint32_t index;
};

inline constexpr std::size_t kAccessorSourceCount = 13;  // twelve star map events, save/load
inline constexpr std::size_t kMenuOpenCloseSourceIndex = kAccessorSourceCount;
inline constexpr std::size_t kSourceCount = kAccessorSourceCount + 1;

// The UI object. Only its menu open/close source is reached from outside, at the offset the
// plug-in's declaration of the UI gives; the words before it stand for the game's own members.
struct HostUiObject {
    std::uint64_t gameMembers[3];
    HostEventSource menuOpenCloseSource;
};
static_assert(offsetof(HostUiObject, menuOpenCloseSource) == RE::UI::kMenuOpenCloseSourceOffset);

// The events' part of a world: the plug-in sink objects by source (reached only through their
// Microsoft vtables), and every registration in call order.
struct EventState {
    std::array<std::vector<void*>, kSourceCount> sinks;
    std::vector<SinkRegistration> registrations;
};

// The UI object and the global that holds it (null with WorldOptions::noUi). Static: every world
// shares their addresses.
extern HostUiObject g_uiObject;
extern RE::UI* g_uiGlobal;

[[nodiscard]] RE::UI* UiObject() noexcept;

// The names of the sources an accessor serves ("StarMapMenu_OnCancel", ..., "SaveLoadEvent").
[[nodiscard]] std::span<const std::string_view> AccessorEventNames() noexcept;

// The event name of a source index; "MenuOpenCloseEvent" for the UI object's source.
[[nodiscard]] std::string_view SourceName(std::size_t a_index) noexcept;

// Delivers one event of the named type to its sinks, in registration order, until one answers
// kStop: how many it reached. Nothing for a name no accessor serves.
// Each sink is called outside the lock.
std::optional<std::size_t> DeliverEvent(Inside& a_inside, std::string_view a_name) KESTROVA_REQUIRES(a_inside);

// Sends the UI object's MenuOpenCloseEvent for a_menu to its sinks, each outside the lock.
void DeliverMenuOpenClose(Inside& a_inside, std::string_view a_menu, bool a_opening) KESTROVA_REQUIRES(a_inside);

// RegisterEventSink: a_sink is a plug-in object, reached only through its Microsoft vtable.
void RegisterEventSinkService(void* a_source, void* a_sink) noexcept;

// The event services a plug-in reaches by identifier: RegisterEventSink and the accessors.
void AppendEventServices(std::vector<ServiceAddress>& a_services);

}  // namespace hostgame::detail
