#pragma once
// The one door of the game's side. Every game service a plug-in calls, and every entry point of
// the world, goes through here: the door finds the current world, reports a call made without
// one, takes the world's lock, and catches whatever would escape.
//
// The lock is held inside the door only. Each call into a plug-in (a sink's ProcessEvent, a menu
// callback, a command handler) is made through Inside::Outside, which lets go of the lock for the
// call's length: the game does not serialise its threads' calls into a plug-in either, so the
// races between a plug-in's callbacks stay possible, while the world's own records, counters and
// lists are only ever touched by one thread at a time.
//
// The door hands out the world's parts one by one (menus, events, values, console, records,
// options, fault switches), so a subsystem reaches the parts it needs and never the world's state
// as a whole.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "diag/Mutex.h"
#include "hostgame/CatchingFrame.h"
#include "hostgame/World.h"

namespace hostgame::detail {

struct MenuState;
struct EventState;
struct ValueLedger;
struct ConsoleState;
struct Recorder;
struct FaultSwitches;

// The world's parts, reached by their owner: defined where the whole state is known.
MenuState& MenusOf(World::State& a_state) noexcept;
EventState& EventsOf(World::State& a_state) noexcept;
ValueLedger& ValuesOf(World::State& a_state) noexcept;
ConsoleState& ConsoleOf(World::State& a_state) noexcept;
Recorder& RecordsOf(World::State& a_state) noexcept;
FaultSwitches& FaultsOf(World::State& a_state) noexcept;
const WorldOptions& OptionsOf(const World::State& a_state) noexcept;
kestrova::Mutex& LockOf(World::State& a_state) noexcept;

// The state of the current world, or null between worlds.
World::State* CurrentState() noexcept;

// A service called while no world exists: "game: error: WHAT (no game world)" on stderr.
void ComplainWithoutWorld(const char* a_what) noexcept;

// Something escaped a service: "game: error: WHAT failed: REASON" on stderr.
void ReportEscape(const char* a_what, const char* a_reason) noexcept;

// Appends a complaint to the world's records (Recorder::Complain): the out-of-line half of
// Inside::Complain, so that this header need not include Recording.h.
void Complain(World::State& a_state, std::string a_text);

// Records that the game caught a_code above a plug-in, in a_call (a_what then a_name): "caught
// exception 0xC0000005 raised inside a plug-in call (ProcessEvent of StarMapMenu_OnCancel)".
void NoteCaughtFault(World::State& a_state, std::uint32_t a_code, std::string_view a_what, std::string_view a_name);

// What a service holds while inside the door: the world's parts, with the world's lock taken.
class Inside {
public:
    explicit Inside(World::State& a_state) : m_state(a_state), m_lock(LockOf(a_state)) {}
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;

    [[nodiscard]] MenuState& Menus() const noexcept { return MenusOf(m_state); }
    [[nodiscard]] EventState& Events() const noexcept { return EventsOf(m_state); }
    [[nodiscard]] ValueLedger& Values() const noexcept { return ValuesOf(m_state); }
    [[nodiscard]] ConsoleState& Console() const noexcept { return ConsoleOf(m_state); }
    [[nodiscard]] Recorder& Records() const noexcept { return RecordsOf(m_state); }
    [[nodiscard]] const WorldOptions& Options() const noexcept { return OptionsOf(m_state); }
    [[nodiscard]] FaultSwitches& Faults() const noexcept { return FaultsOf(m_state); }
    void Complain(std::string a_text) const { detail::Complain(m_state, std::move(a_text)); }

    // Runs a_call with the lock let go, and takes it again afterwards (also when a_call throws).
    // Every call into a plug-in goes through here. What the caller read of the parts before may
    // have changed when it returns: copy what the call must not see change.
    // Not checked: the lock is the one this Inside took when it was made, and the analysis follows a
    // lock within one function only.
    template <class Call>
    decltype(auto) Outside(Call&& a_call) KESTROVA_NO_THREAD_SAFETY_ANALYSIS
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
    // Not checked: the lock this Inside holds is the world's, which the analysis cannot tell.
    template <class Done>
    void WaitUntil(kestrova::ConditionVariable& a_signal, Done a_done) KESTROVA_NO_THREAD_SAFETY_ANALYSIS
    {
        a_signal.Wait(LockOf(m_state), std::move(a_done));
    }

    // Calls into a plug-in as the game does: outside the lock (Outside), inside a frame that
    // catches a fault the game raised there (CatchGameFaults), as a game may catch one above a
    // plug-in. The frame sits inside Outside, so the unwind of a caught fault skips no lock or
    // guard of the game's; a caught fault is recorded (NoteCaughtFault, naming the call by
    // a_what and a_name) and the game goes on. Returns whether a C++ exception escaped a_call,
    // which the caller reports.
    template <class Call>
    bool CallPlugin(std::string_view a_what, std::string_view a_name, Call&& a_call)
    {
        bool escaped = false;
        const std::uint32_t caught = Outside([&] {
            return CatchGameFaults([&] {
                try {
                    std::forward<Call>(a_call)();
                } catch (...) {
                    escaped = true;
                }
            });
        });
        if (caught != 0) {
            NoteCaughtFault(m_state, caught, a_what, a_name);
        }
        return escaped;
    }

private:
    World::State& m_state;
    kestrova::UniqueLock m_lock;
};

// The door of a game service with a result: a_fallback when there is no world or a_body throws.
// a_what names the call for the reports ("MakeGameString called").
template <class Result, class Body>
Result Door(const char* a_what, Result a_fallback, Body&& a_body) noexcept
{
    World::State* state = CurrentState();
    if (!state) {
        ComplainWithoutWorld(a_what);
        return a_fallback;
    }
    try {
        Inside inside(*state);
        return std::forward<Body>(a_body)(inside);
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
    Door(a_what, 0, [&](Inside& a_inside) {
        std::forward<Body>(a_body)(a_inside);
        return 0;
    });
}

// The door of the world's own entry points (World's members), which know their state: takes the
// lock; what a_body throws goes on to the caller, as the member's contract says.
template <class Body>
decltype(auto) Enter(World::State& a_state, Body&& a_body)
{
    Inside inside(a_state);
    return std::forward<Body>(a_body)(inside);
}

}  // namespace hostgame::detail
