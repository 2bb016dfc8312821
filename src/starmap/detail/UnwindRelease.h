#pragma once
// Something the plug-in must let go of however a call into the game ends. No operating system
// here: the Windows call (UnwindReleaseWindows.cpp) and the native one (UnwindReleaseNative.cpp)
// share this declaration.
//
// Why a frame of its own and not a destructor: the game is built by another compiler. A fault
// inside one of its functions (an access violation, a throw of Microsoft's C++ runtime) is a
// structured exception, and when a game frame above the plug-in catches it, the system unwinds
// the stack through the plug-in's frames. This plug-in's runtime runs no destructor and no
// catch for an exception that is not its own, so whatever only a destructor would have restored
// stays as it was. The system does call a frame's unwind handler, whichever compiler made the
// frame: kestrova_CallReleasingOnUnwind is a small assembly frame that registers one.

namespace kestrova::detail {

// A hold that is let go at most once: by its owner when the call returned, or, when an exception
// passes, by the unwind handler on Windows (any unwind through the frame, this plug-in's own
// exception included: after the body's destructors, before the owner's) and by the owner's
// destructor natively. Lives on the stack of the thread that holds it, and is held and released on that
// thread only (the system calls the unwind handler on the thread it unwinds), so the flag needs
// no atomic. Release allocates nothing and takes no lock: the unwind handler calls it.
class UnwindRelease {
public:
    // Lets go of what a_context names. Called once, on the holding thread.
    using Action = void (*)(void* a_context) noexcept;

    UnwindRelease(Action a_action, void* a_context) noexcept : m_action(a_action), m_context(a_context) {}
    UnwindRelease(const UnwindRelease&) = delete;
    UnwindRelease& operator=(const UnwindRelease&) = delete;

    // From now on the first Release runs the action.
    void Hold() noexcept { m_held = true; }

    // Runs the action if held; every later call does nothing.
    void Release() noexcept
    {
        if (m_held) {
            m_held = false;
            m_action(m_context);
        }
    }

    [[nodiscard]] bool Held() const noexcept { return m_held; }

private:
    Action m_action;
    void* m_context;
    bool m_held = false;
};

// Calls a_body(a_context). On Windows, an unwind that passes through this call (a frame above it
// catching a structured exception raised inside a_body, or another runtime's throw, or this
// plug-in's own) releases a_release on its way; the unwind handler acts only while unwinding,
// never in the search for a handler, so the exception stays the raiser's: it catches nothing and
// swallows nothing. When a_body returns, a_release is left as it is. On native builds it is a
// plain call (nothing there raises structured exceptions). This plug-in's C++ exceptions pass
// through to the caller either way.
extern "C" void kestrova_CallReleasingOnUnwind(void (*a_body)(void* a_context), void* a_context,
                                               UnwindRelease* a_release);

}  // namespace kestrova::detail
