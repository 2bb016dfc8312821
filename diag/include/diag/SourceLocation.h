#pragma once
// The source location a log call or a fatal report carries: std::source_location where the
// standard library has it, otherwise the same interface built on the compiler builtins that GCC,
// Clang and MSVC share (clang 14 with libstdc++ 12 has no std::source_location).

#include <cstdint>
#if __has_include(<source_location>)
#include <source_location>
#endif

namespace diag {

#if defined(__cpp_lib_source_location)
using source_location = std::source_location;
#else
class source_location {
public:
    static constexpr source_location current(const char* a_file = __builtin_FILE(),
                                             std::uint_least32_t a_line = __builtin_LINE(),
                                             const char* a_function = __builtin_FUNCTION()) noexcept
    {
        source_location where;
        where.m_file = a_file;
        where.m_line = a_line;
        where.m_function = a_function;
        return where;
    }

    constexpr source_location() noexcept = default;

    [[nodiscard]] constexpr const char* file_name() const noexcept { return m_file; }
    [[nodiscard]] constexpr std::uint_least32_t line() const noexcept { return m_line; }
    [[nodiscard]] constexpr std::uint_least32_t column() const noexcept { return 0; }
    [[nodiscard]] constexpr const char* function_name() const noexcept { return m_function; }

private:
    const char* m_file{""};
    std::uint_least32_t m_line{0};
    const char* m_function{""};
};
#endif

}  // namespace diag
