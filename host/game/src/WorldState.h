#pragma once
// What one world of the game's side holds, shared by the files of its subsystems.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "EventSources.h"
#include "Menus.h"
#include "hostgame/World.h"

namespace hostgame {

struct World::State {
    WorldOptions options;
    std::map<std::string, std::unique_ptr<detail::HostMenu>, std::less<>> menus;
    // Plug-in sink objects by source, reached only through their Microsoft vtables.
    std::array<std::vector<void*>, detail::kSourceCount> sinks;
    std::vector<SinkRegistration> registrations;
    std::vector<std::function<void(RE::IMenu*)>> menuObservers;

    std::vector<Record> records;
    std::vector<PapyrusCall> papyrusCalls;
    std::vector<CommandRun> commandRuns;
    bool recording = true;
    std::function<void(const Record&)> listener;

    Counters counters;
    std::uint64_t brokenCalls = 0;
    std::unordered_map<const RE::Scaleform::GFx::Value*, std::unique_ptr<detail::ManagedNode>> outstandingValues;
    std::vector<const RE::Script::SCRIPT_FUNCTION*> runningCommands;

    detail::HostMenu& MenuNamed(std::string_view a_name);
    void Emit(Record::Kind a_kind, std::string a_text, PapyrusCall a_call = {});
    void Complain(std::string a_text) { Emit(Record::Kind::kComplaint, std::move(a_text)); }
};

namespace detail {

// The state of the current world, or null between worlds.
World::State* CurrentState() noexcept;

// Used when no world is there to record a complaint: straight to stderr.
void ComplainWithoutWorld(const char* a_what) noexcept;

// An address as the game's complaints show it.
std::string Hex(const void* a_pointer);

}  // namespace detail
}  // namespace hostgame
