#pragma once
// Log calls of every part of the plug-in. Each call goes to spdlog's default logger of the moment,
// with a level and the source location of the call site (file, line, function signature); the
// location is carried to the sinks but not written to the log file.
//
//   diag::Info("Kestrova   -->   ReloadSettings: loaded sScriptName -> {}", name);
//   diag::Error("GetMenuRoot: error: theMenu.root couldn't be found.");
//
// The message is a fmt format string checked at compile time; literal braces must be doubled.
// A call never throws: spdlog reports a failing format through its own error handler.

#include "diag/SourceLocation.h"
#include <string_view>
#include <type_traits>
#include <utility>

#include <spdlog/spdlog.h>

namespace diag {
namespace detail {

// A format string that remembers where it was written. The location is taken from the call site
// by the default argument, which is why it rides on the format rather than on the function.
template <class... Args>
struct LocatedFormat {
    template <class S>
        requires std::is_convertible_v<const S&, std::string_view>
    consteval LocatedFormat(const S& a_format,
                           diag::source_location a_where = diag::source_location::current())
        : text(a_format), location(a_where)
    {
    }

    fmt::format_string<Args...> text;
    diag::source_location location;
};

inline spdlog::source_loc ToSpdlog(const diag::source_location& a_where) noexcept
{
    return {a_where.file_name(), static_cast<int>(a_where.line()), a_where.function_name()};
}

template <class... Args>
void Log(spdlog::level::level_enum a_level,
         const LocatedFormat<std::type_identity_t<Args>...>& a_format, Args&&... a_args) noexcept
{
    try {
        spdlog::default_logger_raw()->log(ToSpdlog(a_format.location), a_level, a_format.text,
                                          std::forward<Args>(a_args)...);
    } catch (...) {
        // A log line is never worth an exception escaping into the game.
    }
}

}  // namespace detail

template <class... Args>
void Info(detail::LocatedFormat<std::type_identity_t<Args>...> a_format, Args&&... a_args) noexcept
{
    detail::Log(spdlog::level::info, a_format, std::forward<Args>(a_args)...);
}

template <class... Args>
void Warn(detail::LocatedFormat<std::type_identity_t<Args>...> a_format, Args&&... a_args) noexcept
{
    detail::Log(spdlog::level::warn, a_format, std::forward<Args>(a_args)...);
}

template <class... Args>
void Error(detail::LocatedFormat<std::type_identity_t<Args>...> a_format, Args&&... a_args) noexcept
{
    detail::Log(spdlog::level::err, a_format, std::forward<Args>(a_args)...);
}

// Writes a text as it stands, braces included, at the given level and location.
inline void WriteVerbatim(spdlog::level::level_enum a_level, std::string_view a_text,
                          const diag::source_location& a_where) noexcept
{
    try {
        spdlog::default_logger_raw()->log(detail::ToSpdlog(a_where), a_level, a_text);
    } catch (...) {
    }
}

}  // namespace diag
