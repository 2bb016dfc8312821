#pragma once
// The last line of defence of every callback the script extender or the game calls (the load
// entry, the messaging listener, the menu callback, every event sink, the console command's
// handler): a C++ exception that would cross into the caller's frames, which know nothing of
// this plug-in's exceptions, is logged here as "<callback>: error: stopped by an exception:
// <what>", and the callback returns its fallback result. Shared by every part of the plug-in.
//
// It sees C++ exceptions of this plug-in's own runtime only. A fault inside a game function is
// a structured exception (or a throw of another compiler's runtime), which no C++ handler sees.

#include <exception>
#include <string_view>
#include <utility>

#include "diag/Log.h"

namespace diag {
namespace detail {

// Logs the exception being handled. Called only inside a catch block.
inline void LogCallbackException(std::string_view a_callback) noexcept
{
    try {
        throw;
    } catch (const std::exception& e) {
        diag::Error("{}: error: stopped by an exception: {}", a_callback, e.what());
    } catch (...) {
        diag::Error("{}: error: stopped by an exception: {}", a_callback, "not a std::exception");
    }
}

}  // namespace detail

// Runs a_body and returns its result, or a_fallback when it throws. a_callback names the
// callback in the log line.
template <class Result, class Body>
Result GuardCallback(std::string_view a_callback, Result a_fallback, Body&& a_body) noexcept
{
    try {
        return std::forward<Body>(a_body)();
    } catch (...) {
        detail::LogCallbackException(a_callback);
    }
    return a_fallback;
}

// The same for callbacks without a result.
template <class Body>
void GuardCallback(std::string_view a_callback, Body&& a_body) noexcept
{
    try {
        std::forward<Body>(a_body)();
    } catch (...) {
        detail::LogCallbackException(a_callback);
    }
}

}  // namespace diag
