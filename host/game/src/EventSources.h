#pragma once
// The game's event sources (the accessors' and the UI object's menu open/close source) and the
// delivery of events to the sinks plug-ins register.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "UiObject.h"
#include "diag/ThreadSafety.h"
#include "hostgame/Records.h"

namespace hostgame::detail {

class Inside;

// The events' part of a world: the plug-in sink objects by source (reached only through their
// Microsoft vtables), and every registration in call order.
struct EventState {
    std::array<std::vector<void*>, kSourceCount> sinks;
    std::vector<SinkRegistration> registrations;
};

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
