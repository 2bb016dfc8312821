#pragma once
// The source path a fatal report shows: the part of a source file's path below the project's first
// "include" or "src" folder. Needs no operating system.

#include <string>
#include <string_view>

namespace diag {

// Lexically normalises a_path (Windows or POSIX separators, "." dropped, ".." resolved, repeated
// separators merged), writes it with "/" and keeps what follows the first folder named "include" or
// "src"; without such a folder the whole normalised path. An empty path gives an empty text.
// May throw std::bad_alloc.
[[nodiscard]] std::string ShortenSourcePath(std::string_view a_path);

namespace detail {

// The normalisation step alone: "/" as separator, never a trailing separator except a bare root.
[[nodiscard]] std::string NormaliseLexically(std::string_view a_path);

}  // namespace detail
}  // namespace diag
