#pragma once
// What the host asks of the system: whole files, the process's memory, the kind of its standard
// input. Windows (HostSystemWindows.cpp); paths go through wide calls.

#include <filesystem>
#include <optional>
#include <string>

namespace hostapp {

// The whole file, or nothing with a_reason set to the system's words for why it cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& a_path, std::string& a_reason);

// Data\SFSE\Plugins\Kestrova.ini below the working directory, where the plug-ins find it.
inline std::filesystem::path SettingsFilePath()
{
    return std::filesystem::path(L"Data") / L"SFSE" / L"Plugins" / L"Kestrova.ini";
}

// Replaces a_to by a copy of a_from in one step (written beside it, then renamed over it), so a
// reader of a_to, such as the plug-in reading its settings, sees the old file or the new one. The
// copy is written anew, not copied with its times: readers that cache a file by its time of last
// writing (the system's INI functions) see that it changed. Paths are UTF-8, relative to the
// working directory. Empty when done; else the step that failed, "reading failed, error 2".
std::string ReplaceWholeFile(const std::string& a_from, const std::string& a_to);

// "memory: private bytes N, committed private bytes M": the process's private bytes as the system
// counts them, and the private memory committed in its address space (summed over its regions),
// which every heap growth shows in.
std::string ProcessMemoryLine();

// Only a console gets the prompt; the null device and pipes are read as scenarios.
bool StandardInputIsConsole();

}  // namespace hostapp
