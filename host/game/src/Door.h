#pragma once
// The one door of the game's side. Every game service a plug-in calls, and every entry point of
// the world, goes through here: the door finds the current world, reports a call made without
// one, takes the world's lock, and catches whatever would escape.
//
// The lock is held inside the door only. Each call into a plug-in (a sink's ProcessEvent, a menu
// callback, a command handler) is made through Inside::CallPlugin, which lets go of the lock for
// the call's length (Inside::Outside): the game does not serialise its threads' calls into a
// plug-in either, so the races between a plug-in's callbacks stay possible, while the world's own
// records, counters and lists are only ever touched by one thread at a time.
//
// The door hands out the world's parts one by one (menus, events, values, console, records,
// options, fault switches), so a subsystem reaches the parts it needs and never the world's state
// as a whole.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "Recording.h"
#include "diag/Mutex.h"
#include "hostgame/CatchingFrame.h"
#include "hostgame/Records.h"

namespace hostgame::detail {

struct MenuState;
struct EventState;
struct ValueLedger;
struct ConsoleState;
struct FaultSwitches;

// The world's parts as the door hands them out, with the lock that guards them all. Made by the
// world that owns them (World.cpp), which outlives every use. Only an Inside reaches the parts,
// through its accessors, which the analysis checks.
class WorldParts {
public:
    WorldParts(MenuState& a_menus, EventState& a_events, ValueLedger& a_values, ConsoleState& a_console,
               Recorder& a_records, FaultSwitches& a_faults, const WorldOptions& a_options,
               kestrova::Mutex& a_lock) noexcept
        : m_menus(a_menus), m_events(a_events), m_values(a_values), m_console(a_console), m_records(a_records),
          m_faults(a_faults), m_options(a_options), m_lock(a_lock)
    {
    }

private:
    friend class Inside;
    MenuState& m_menus;
    EventState& m_events;
    ValueLedger& m_values;
    ConsoleState& m_console;
    Recorder& m_records;
    FaultSwitches& m_faults;
    const WorldOptions& m_options;
    kestrova::Mutex& m_lock;
};

// The parts of the current world, or null between worlds. Set by the world as it is made and
// ended, which never races a service (CreateWorld and DestroyWorld race nothing).
WorldParts* CurrentParts() noexcept;
void SetCurrentParts(WorldParts* a_parts) noexcept;

// A service called while no world exists: "game: error: WHAT (no game world)" on stderr.
void ComplainWithoutWorld(const char* a_what) noexcept;

// Something escaped a service: "game: error: WHAT failed: REASON" on stderr.
void ReportEscape(const char* a_what, const char* a_reason) noexcept;

// The kinds of call the game makes into a plug-in, as its records name them.
enum class PluginCall {
    kProcessEvent,    // a sink's ProcessEvent; the name is the event's
    kCommandHandler,  // a console command's handler; the name is the command's
    kMenuCallback,    // a menu callback of the script extender's; the name is the menu's
};

// Records that the game caught a_code above a plug-in, in a_call named a_name: "caught exception
// 0xC0000005 raised inside a plug-in call (ProcessEvent of StarMapMenu_OnCancel)".
void NoteCaughtFault(Recorder& a_records, std::uint32_t a_code, PluginCall a_call, std::string_view a_name);

// Complains that a C++ exception escaped a_call named a_name ("a StarMapMenu_OnCancel sink let
// an exception escape").
void NoteEscape(Recorder& a_records, PluginCall a_call, std::string_view a_name);

// What a service holds while inside the door: the world's parts, with the world's lock taken.
//
// To the analysis an Inside is the world's lock itself, held from its making to its end and let
// go of inside Outside and WaitUntil: its accessors require it, so every function and body that
// reaches a part says so (KESTROVA_REQUIRES(a_inside)), and a part reached in a call made with
// the lock let go (a body handed to Outside or CallPlugin) does not compile. A reference to a part
// taken before such a call is beyond the analysis: take it anew afterwards.
class KESTROVA_CAPABILITY("world lock") Inside {
public:
    explicit Inside(WorldParts& a_parts) KESTROVA_ACQUIRE() : m_parts(a_parts), m_lock(a_parts.m_lock) {}
    ~Inside() KESTROVA_RELEASE() = default;
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;

    [[nodiscard]] MenuState& Menus() const noexcept KESTROVA_REQUIRES(this) { return m_parts.m_menus; }
    [[nodiscard]] EventState& Events() const noexcept KESTROVA_REQUIRES(this) { return m_parts.m_events; }
    [[nodiscard]] ValueLedger& Values() const noexcept KESTROVA_REQUIRES(this) { return m_parts.m_values; }
    [[nodiscard]] ConsoleState& Console() const noexcept KESTROVA_REQUIRES(this) { return m_parts.m_console; }
    [[nodiscard]] Recorder& Records() const noexcept KESTROVA_REQUIRES(this) { return m_parts.m_records; }
    // Fixed for the world's life: readable with the lock let go.
    [[nodiscard]] const WorldOptions& Options() const noexcept { return m_parts.m_options; }
    [[nodiscard]] FaultSwitches& Faults() const noexcept KESTROVA_REQUIRES(this) { return m_parts.m_faults; }
    void Complain(std::string a_text) const KESTROVA_REQUIRES(this) { Records().Complain(std::move(a_text)); }

    // Runs a_call with the lock let go, and takes it again afterwards (also when a_call throws).
    // Every call into a plug-in goes through here. What the caller read of the parts before may
    // have changed when it returns: copy what the call must not see change.
    // Not checked inside: the lock is the one this Inside took when it was made, and the analysis
    // follows a lock within one function only. a_call is checked as holding nothing.
    template <class Call>
    decltype(auto) Outside(Call&& a_call) KESTROVA_REQUIRES(this) KESTROVA_NO_THREAD_SAFETY_ANALYSIS
    {
        struct Relock {
            kestrova::UniqueLock& lock;
            ~Relock() { lock.Lock(); }
        };
        m_lock.Unlock();
        const Relock relock{m_lock};
        return std::forward<Call>(a_call)();
    }

    // Waits until a_done() holds, checked under the lock, letting go of it while waiting; whoever
    // changes what a_done reads notifies a_signal. What the caller read before may have changed.
    // Not checked inside: the lock this Inside holds is the world's, which the analysis cannot tell.
    template <class Done>
    void WaitUntil(kestrova::ConditionVariable& a_signal, Done a_done) KESTROVA_REQUIRES(this)
        KESTROVA_NO_THREAD_SAFETY_ANALYSIS
    {
        a_signal.Wait(m_parts.m_lock, std::move(a_done));
    }

    // Calls into a plug-in as the game does: the one place every call into a plug-in is written.
    // Outside the lock (Outside), inside a frame that catches a fault the game raised there
    // (CatchGameFaults), as a game may catch one above a plug-in. The frame sits inside Outside,
    // so the unwind of a caught fault skips no lock or guard of the game's. A caught fault is
    // recorded (NoteCaughtFault), a C++ exception that escaped a_body is complained of
    // (NoteEscape), both naming the call by a_call and a_name, and the game goes on.
    template <class Body>
    void CallPlugin(PluginCall a_call, std::string_view a_name, Body&& a_body) KESTROVA_REQUIRES(this)
    {
        bool escaped = false;
        const std::uint32_t caught = Outside([&] {
            return CatchGameFaults([&] {
                try {
                    std::forward<Body>(a_body)();
                } catch (...) {
                    escaped = true;
                }
            });
        });
        if (caught != 0) {
            NoteCaughtFault(Records(), caught, a_call, a_name);
        }
        if (escaped) {
            NoteEscape(Records(), a_call, a_name);
        }
    }

private:
    WorldParts& m_parts;
    kestrova::UniqueLock m_lock;
};

// The door of a game service with a result: a_fallback when there is no world or a_body throws.
// a_what names the call for the reports ("MakeGameString called"). a_body is a lambda taking the
// Inside; one that reaches the parts is declared KESTROVA_REQUIRES(a_inside). It is called by its
// operator() by name: the analysis then ties the requirement to the Inside handed over.
template <class Result, class Body>
Result Door(const char* a_what, Result a_fallback, Body&& a_body) noexcept
{
    WorldParts* parts = CurrentParts();
    if (!parts) {
        ComplainWithoutWorld(a_what);
        return a_fallback;
    }
    try {
        Inside inside(*parts);
        return std::forward<Body>(a_body).operator()(inside);
    } catch (const std::exception& failure) {
        ReportEscape(a_what, failure.what());
    } catch (...) {
        ReportEscape(a_what, "an exception of unknown type");
    }
    return a_fallback;
}

// The door of a game service without a result.
template <class Body>
void Door(const char* a_what, Body&& a_body) noexcept
{
    Door(a_what, 0, [&](Inside& a_inside) KESTROVA_REQUIRES(a_inside) {
        std::forward<Body>(a_body).operator()(a_inside);
        return 0;
    });
}

// The door of the world's own entry points (World's members), which know their state: takes the
// lock; what a_body throws goes on to the caller, as the member's contract says.
template <class Body>
decltype(auto) Enter(WorldParts& a_parts, Body&& a_body)
{
    Inside inside(a_parts);
    return std::forward<Body>(a_body).operator()(inside);
}

}  // namespace hostgame::detail
