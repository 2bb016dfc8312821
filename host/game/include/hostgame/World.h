#pragma once
// The game's side of the stand-in host: a small, faithful game world that the plug-in reaches
// through the address library, exactly as in the game. It owns the event sources, the UI object,
// the menus with their movies, the game string pool, the console with its command table and the
// console print.
//
// It plays a game built by Microsoft's compiler: it calls a plug-in's sink by the sink's
// Microsoft vtable slot (1, ProcessEvent), never through the plug-in's class declarations, and
// its own menus, movie roots and value owners carry vtables laid out by hand in Microsoft's order
// (slot 0 the scalar deleting destructor, then the queries). A plug-in calling one of them
// through a slot past the end reaches a trap, which is reported and counted (BrokenCalls).
//
// One world exists per process at a time: the game functions the plug-in calls carry no context,
// so they act on the current world. The addresses the plug-in may keep (the UI, console and
// console output globals, the command table, the event sources) are static and stay the same
// when a world is replaced, so a plug-in loaded once keeps working across worlds.
//
// Usage from an in-process test (the test executable links this library, so the address library
// names functions of the test executable itself):
//
//   hostgame::World& world = hostgame::CreateWorld({});
//   hostgame::WriteAddressLibrary(hostgame::Platform::kStore);   // AddressLibrary.h
//   ... let the plug-in register its sinks and install its command ...
//   world.ShowMenu("GalaxyStarMapMenu");
//   world.SetVariable("GalaxyStarMapMenu", "root1.a.text", hostgame::MovieVariable::String("30"));
//   world.DeliverEvent("StarMapMenu_OnCancel");
//   EXPECT_EQ(world.PapyrusCalls().back().function, "OnCancel");
//
// Threads: the game functions the plug-in calls and the world's members below may be called from
// any thread at once, as the game's interface, main and script threads call a plug-in. Each goes
// through one door that takes the world's lock for its own work and lets go of it for every call
// into a plug-in (sinks, menu callbacks, command handlers), so a plug-in's callbacks race as they
// do in the game. The reports (SinkRegistrations, CommandRuns, Records, PapyrusCalls, ...) copy
// what they report under the world's lock, so a report may race the game's threads; each copy is
// a whole snapshot of one moment. CreateWorld and DestroyWorld must not race anything.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "RE/Events.h"
#include "RE/Menus.h"
#include "RE/Scaleform.h"
#include "RE/Script.h"
#include "hostgame/Faults.h"
#include "hostgame/MovieVariable.h"
#include "hostgame/Records.h"

namespace hostgame {

namespace detail {
struct WorldState;
}  // namespace detail

class World {
public:
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World() noexcept;

    [[nodiscard]] const WorldOptions& Options() const noexcept;

    // --- menus -------------------------------------------------------------------------------
    // Menus are made on first mention. As in the game, a menu's object, its movie and its root
    // are destroyed once its closing event has been delivered, and made anew when it is shown
    // again; their memory becomes inaccessible, so a pointer a plug-in kept past the close faults
    // at its next use, which is reported and ends the process (hostbase::ExitCode::kFreedMenu).
    // The values a showing's movie filled go with it: their characters, managed string nodes and
    // owner, so converting or releasing one after the close faults too (one never released stays
    // counted).
    // What was set on a menu (variables, movie state) carries over to its next object. With
    // WorldOptions::keepMenus a menu keeps its one object for the whole run. Names are
    // case-sensitive.

    // The live menu object of that name (the menu made if new, its object made if it has none),
    // typed as plug-ins declare the game's menus. Never null.
    RE::IMenu* Menu(std::string_view a_name);

    // The menu comes up: every observer added with OnMenuShown receives it (the script
    // extender's menu callbacks), then the game marks it open, then it sends the opening
    // MenuOpenCloseEvent to the UI object's sinks. A menu already open keeps its object.
    // A show or hide of the same menu on another thread waits until this one has ended.
    void ShowMenu(std::string_view a_name);

    // The game sends the menu's closing event, then marks it closed (also when it was not open)
    // and frees its object, movie and root. Waits for a show or hide of the same menu under way
    // on another thread, as the game destroys a menu only after it was shown and its closing
    // event was delivered.
    void HideMenu(std::string_view a_name);

    [[nodiscard]] bool IsMenuOpen(std::string_view a_name) const;

    void SetMovieState(std::string_view a_menu, MovieState a_state);

    // Called with each menu as it comes up, before the game marks it open; in the order added.
    void OnMenuShown(std::function<void(RE::IMenu*)> a_observer);

    // --- faults ------------------------------------------------------------------------------

    // From now on the site raises a_kind at each call (kNone: no more), as a faulting game
    // would: GetVariable raises before it fills the value (the movie hands out nothing), a value's
    // release once the movie has taken the value back, so the counters stay as they were. The
    // raise comes after the service has left the world's lock. Each call into a plug-in (sinks,
    // command handlers, menu callbacks) runs inside a frame that catches such a fault above the
    // plug-in, unwinds the stack to itself, records a kCaughtFault, and goes on with the next
    // sink or command as if the call had returned. A fault raised where no such frame is above
    // (a game function called outside any call into a plug-in) ends the process.
    void SetFault(FaultSite a_site, FaultKind a_kind);

    // --- movie variables ---------------------------------------------------------------------

    // Sets the variable at the dotted path a_path (any non-empty text) of the menu's movie.
    void SetVariable(std::string_view a_menu, std::string_view a_path, const MovieVariable& a_value);

    // Sets a variable to a type word and payload handed out verbatim, for kinds and pointers no
    // scenario can make (the conversion bit, code 1, null character pointers). Pointers in
    // a_payload must outlive their use. Handed out without a release callback and not counted.
    void SetRawVariable(std::string_view a_menu, std::string_view a_path, std::uint32_t a_typeWord,
                        RE::Scaleform::GFx::Value::Payload a_payload);

    // Removes the variable; later reads of that path answer false.
    void UnsetVariable(std::string_view a_menu, std::string_view a_path);

    // --- events ------------------------------------------------------------------------------

    // The names DeliverEvent takes: the twelve star map events and "SaveLoadEvent".
    [[nodiscard]] static std::span<const std::string_view> EventNames() noexcept;

    // Delivers one event of that type to the sinks registered with its source, in registration
    // order, until a sink answers kStop: how many sinks it reached (0: no plug-in registered one
    // with that source). Nothing for a name not in EventNames.
    std::optional<std::size_t> DeliverEvent(std::string_view a_name);

    // Every RegisterEventSink call so far, in call order: a copy taken under the lock.
    [[nodiscard]] std::vector<SinkRegistration> SinkRegistrations() const;

    // --- console -----------------------------------------------------------------------------

    // Runs one line as typed in the console: as the game's console execution function runs it,
    // on the console object of the moment the world's lock is taken, so a ReplaceConsoleObject
    // racing it comes wholly before or after it and the line is never refused. Recorded as a
    // kConsoleLine first.
    void RunConsoleLine(std::string_view a_line);

    // The game replaces its console object, as it may while it runs: the console global holds a
    // new object from now on, and a line sent to an earlier one is refused with a complaint. A
    // plug-in that reads the global anew at each call goes on working. Returns the new object.
    void* ReplaceConsoleObject();

    // The command table as the plug-in sees it (records back to back, numbers ascending, the
    // last one numbered 0x1245). The plug-in may have rewritten entries.
    [[nodiscard]] std::span<const RE::Script::SCRIPT_FUNCTION> CommandTable() const noexcept;

    // The first entry whose name equals a_name (case-sensitive), or null.
    [[nodiscard]] const RE::Script::SCRIPT_FUNCTION* FindCommand(std::string_view a_name) const;

    // The runs of the game's own command handlers so far, in order: a copy taken under the lock.
    [[nodiscard]] std::vector<CommandRun> CommandRuns() const;

    // --- records and counters ----------------------------------------------------------------

    // Everything recorded since the world was made or ClearRecords, in order: copies taken under
    // the lock.
    [[nodiscard]] std::vector<Record> Records() const;
    [[nodiscard]] std::vector<std::string> RecordTexts(Record::Kind a_kind) const;
    [[nodiscard]] std::vector<PapyrusCall> PapyrusCalls() const;
    void ClearRecords() noexcept;

    // Off: records are not kept (the listener is still called). For long benchmark runs.
    void SetRecording(bool a_on) noexcept;

    // Called with every record as it happens, also while recording is off. May be empty.
    void SetListener(std::function<void(const Record&)> a_listener);

    [[nodiscard]] Counters GetCounters() const noexcept;

    // How many calls a plug-in made through a vtable slot past the end of a game object's (a
    // plug-in built with another slot layout). Each was also recorded as a kComplaint.
    [[nodiscard]] std::uint64_t BrokenCalls() const noexcept;

    // The console lines refused so far, typed or a plug-in's, counted also while recording is off.
    [[nodiscard]] ConsoleRefusals RefusedConsoleLines() const;

private:
    friend World& CreateWorld(const WorldOptions&);
    explicit World(const WorldOptions& a_options);
    std::unique_ptr<detail::WorldState> m_state;
};

// Makes a fresh world, replacing the current one (menus, variables, sinks, records, counters and
// the command table start over). Returns the new current world.
World& CreateWorld(const WorldOptions& a_options = {});

// The current world, or null before CreateWorld or after DestroyWorld.
World* CurrentWorld() noexcept;

// Ends the current world. Game functions called afterwards do nothing and complain on stderr.
void DestroyWorld() noexcept;

}  // namespace hostgame
