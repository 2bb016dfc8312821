#pragma once
// Log calls of every part of the plug-in. Each call goes to spdlog's default logger of the moment,
// with a level and the source location of the call site (file, line, function signature); the
// location is carried to the sinks but not written to the log file.
//
//   diag::info("Kestrova   -->   ReloadSettings: loaded sScriptName -> {}", name);
//   diag::error("GetMenuRoot: error: theMenu.root couldn't be found.");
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
struct located_format {
    template <class S>
        requires std::is_convertible_v<const S&, std::string_view>
    consteval located_format(const S& format,
                             diag::source_location where = diag::source_location::current())
        : text(format), location(where)
    {
    }

    fmt::format_string<Args...> text;
    diag::source_location location;
};

inline spdlog::source_loc to_spdlog(const diag::source_location& where) noexcept
{
    return {where.file_name(), static_cast<int>(where.line()), where.function_name()};
}

template <class... Args>
void log(spdlog::level::level_enum level,
         const located_format<std::type_identity_t<Args>...>& format, Args&&... args) noexcept
{
    try {
        spdlog::default_logger_raw()->log(to_spdlog(format.location), level, format.text,
                                          std::forward<Args>(args)...);
    } catch (...) {
        // A log line is never worth an exception escaping into the game.
    }
}

}  // namespace detail

template <class... Args>
void info(detail::located_format<std::type_identity_t<Args>...> format, Args&&... args) noexcept
{
    detail::log(spdlog::level::info, format, std::forward<Args>(args)...);
}

template <class... Args>
void warn(detail::located_format<std::type_identity_t<Args>...> format, Args&&... args) noexcept
{
    detail::log(spdlog::level::warn, format, std::forward<Args>(args)...);
}

template <class... Args>
void error(detail::located_format<std::type_identity_t<Args>...> format, Args&&... args) noexcept
{
    detail::log(spdlog::level::err, format, std::forward<Args>(args)...);
}

// Writes a text as it stands, braces included, at the given level and location.
inline void write_verbatim(spdlog::level::level_enum level, std::string_view text,
                           const diag::source_location& where) noexcept
{
    try {
        spdlog::default_logger_raw()->log(detail::to_spdlog(where), level, text);
    } catch (...) {
    }
}

}  // namespace diag
