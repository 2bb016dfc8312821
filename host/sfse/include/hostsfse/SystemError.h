#pragma once
// The system's own words for a Windows error code, and paths as the host's messages show them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace hostsfse {

// The system's message for a_code (FormatMessageW, UTF-8, without the trailing line break), with
// "%1" replaced by a_subject; "error N" when the system has no text for it.
std::string SystemErrorText(std::uint32_t a_code, const std::string& a_subject = "the file");

// a_path in UTF-8, in double quotes when it holds a blank.
std::string PathText(const std::filesystem::path& a_path);

// a_path as the machine the host runs on names it, when that is not Windows: under Wine, the Unix
// path that Wine's own wine_get_unix_file_name (kernel32, looked up at run time) gives, in UTF-8.
// Nothing on Windows itself, where the Windows path is all, or when Wine cannot convert it.
std::optional<std::string> MachinePath(const std::filesystem::path& a_path);

}  // namespace hostsfse
