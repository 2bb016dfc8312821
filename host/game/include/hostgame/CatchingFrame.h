#pragma once
// A frame of the game's that catches, above a plug-in, a fault the game raised inside the
// plug-in's call (hostgame/Faults.h), as a game built by Microsoft's compiler may catch one with
// __except or catch (...): the system unwinds the stack to that frame. The frames in between are
// left the way such an unwind leaves them: their unwind handlers run, and no destructor or catch
// of this program's runtime or the plug-in's does (neither runs cleanups for an exception that is
// not its own). Windows only (the frame is assembly, host/game/src/GameFaults.cpp).

#include <cstdint>
#include <type_traits>

namespace hostgame {

// Calls a_body(a_context). Returns 0 when it returns, or the exception code when a fault that the
// game raised on this thread (RaiseGameFault: kAccessViolationCode, kMicrosoftCxxThrowCode)
// reached this frame unhandled: the stack was unwound to here and the call ended. Any other
// exception goes on as if the frame were not there: an access violation of a plug-in's own, C++
// exceptions of this program's runtime.
extern "C" std::uint32_t hostgame_CallCatchingGameFaults(void (*a_body)(void* a_context), void* a_context);

// hostgame_CallCatchingGameFaults with a_call. Whatever a_call holds that needs a destructor is
// lost when a fault is caught: it must hold no lock, no guard and nothing the caller needs.
template <class Call>
std::uint32_t CatchGameFaults(Call&& a_call)
{
    using Target = std::remove_reference_t<Call>;
    return hostgame_CallCatchingGameFaults([](void* a_target) { (*static_cast<Target*>(a_target))(); },
                                           const_cast<void*>(static_cast<const void*>(&a_call)));
}

}  // namespace hostgame
