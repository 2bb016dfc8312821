/*
 * Reads and replaces whole files through wide Win32 calls, and answers two questions about the
 * process: how much private memory it holds and whether its input is a console. ReadFileBytes is
 * the one reading path; it hands back a raw error code, which ReadWholeFile turns into words and
 * ReplaceWholeFile into a step with a number.
 */
#include "HostSystem.h"

#include <windows.h>
#include <psapi.h>

#include <cstdint>

#include "hostsfse/SystemError.h"

namespace hostapp {
namespace {

// The whole file, or nothing with a_error set to the system's error code.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& a_path, DWORD& a_error)
{
    // Sharing write access lets a file be read while another handle still has it open for writing;
    // without that flag the open would fail.
    const HANDLE file = ::CreateFileW(a_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        a_error = ::GetLastError();
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    DWORD read = 0;
    BOOL ok = TRUE;
    // ReadFile reports the end of a file as success with 0 bytes: 70000 bytes come as 65536, 4464
    // and then 0.
    while ((ok = ::ReadFile(file, buffer, sizeof buffer, &read, nullptr)) != FALSE && read > 0) {
        text.append(buffer, read);
    }
    if (!ok) {
        a_error = ::GetLastError();
    }
    ::CloseHandle(file);
    return ok ? std::optional(std::move(text)) : std::nullopt;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::filesystem::path& a_path, std::string& a_reason)
{
    DWORD error = 0;
    auto text = ReadFileBytes(a_path, error);
    if (!text) {
        a_reason = hostsfse::SystemErrorText(error);
    }
    return text;
}

std::string ReplaceWholeFile(const std::string& a_from, const std::string& a_to)
{
    const std::wstring to = std::filesystem::u8path(a_to).native();
    const std::wstring beside = to + L".copying";
    // The default argument is evaluated at each call, so it takes the last error there; the
    // reading step passes its own saved code.
    const auto failed = [](const char* a_step, DWORD a_error = ::GetLastError()) {
        return std::string(a_step) + " failed, error " + std::to_string(a_error);
    };
    DWORD error = 0;
    const auto data = ReadFileBytes(std::filesystem::u8path(a_from), error);
    if (!data) {
        return failed("reading", error);
    }
    const HANDLE file =
        ::CreateFileW(beside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return failed("writing");
    }
    DWORD written = 0;
    // A write of fewer bytes than asked counts as failed, so a cut-off copy is not renamed over
    // the target.
    const bool wrote = ::WriteFile(file, data->data(), static_cast<DWORD>(data->size()), &written, nullptr) &&
                       written == data->size();
    ::CloseHandle(file);
    if (!wrote) {
        return failed("writing");
    }
    if (!::MoveFileExW(beside.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        return failed("renaming");
    }
    return {};
}

std::string ProcessMemoryLine()
{
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    const bool counted = ::GetProcessMemoryInfo(::GetCurrentProcess(),
                                                reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                                sizeof counters) != FALSE;
    std::uint64_t committed = 0;
    MEMORY_BASIC_INFORMATION region{};
    // Walks the address space region by region from address 0; VirtualQuery returns 0 past the
    // last user address, which ends the loop. Mapped files and images are not MEM_PRIVATE and stay
    // out of the sum.
    for (const char* address = nullptr; ::VirtualQuery(address, &region, sizeof region) == sizeof region;
         address = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) {
            committed += region.RegionSize;
        }
    }
    return "memory: private bytes " + (counted ? std::to_string(counters.PrivateUsage) : std::string("unknown")) +
           ", committed private bytes " + std::to_string(committed);
}

// The C runtime's isatty answers yes for every character device, the null device among them.
bool StandardInputIsConsole()
{
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != FALSE;
}

}  // namespace hostapp
