#pragma once
// The last line of defence of every callback the host or the game calls: an exception that would
// cross into the caller's frames (which know nothing of C++ exceptions) is logged here, naming
// the callback, and the callback returns its fallback result.

#include <exception>
#include <string_view>
#include <utility>

#include "diag/Log.h"

namespace kestrova::detail {

inline void LogCallbackException(std::string_view a_callback) noexcept
{
    try {
        throw;
    } catch (const std::exception& e) {
        diag::error("{}: error: stopped by an exception: {}", a_callback, e.what());
    } catch (...) {
        diag::error("{}: error: stopped by an unknown exception.", a_callback);
    }
}

// Runs a_body and returns its result, or a_fallback when it throws.
template <class Result, class Body>
Result GuardCallback(std::string_view a_callback, Result a_fallback, Body&& a_body) noexcept
{
    try {
        return std::forward<Body>(a_body)();
    } catch (...) {
        LogCallbackException(a_callback);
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
        LogCallbackException(a_callback);
    }
}

}  // namespace kestrova::detail
