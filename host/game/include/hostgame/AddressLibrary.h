#pragma once
// The address library the game ships for the plug-in: written by the host for the running
// executable, so the plug-in's reader finds every service at its identifier.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hostgame/Records.h"

namespace hostgame {

// Every identifier the game serves, ascending by identifier. The addresses are static: the
// same for every world. Any thread.
std::span<const ServiceAddress> ServiceAddresses();

// Four parts: major, minor, patch, build.
using GameVersion = std::array<std::uint16_t, 4>;

// The product version of the running executable's version resource
// ("\StringFileInfo\040904B0\ProductVersion"), or nothing when it has none or it does not read
// as up to four decimal parts.
std::optional<GameVersion> ReadExecutableVersion();

// Which store build the file is for. Steam is what the plug-in's reader assumes when a module
// named "steam_api64" is loaded in the process.
enum class Platform { kSteam, kStore };

// kSteam when a module "steam_api64" is loaded, kStore otherwise: the reader's own test.
Platform DetectPlatform();

// Data\SFSE\Plugins\versionlib-<major>-<minor>-<patch>-<build>.bin below the current working
// directory, with "-1" before ".bin" for kStore.
std::filesystem::path AddressLibraryPath(const GameVersion& a_version, Platform a_platform);

// Identifiers of the filler records that make the file as large as a real one: 1 to
// kFillerRange, skipping the identifiers the game serves, about 900,000 of them.
inline constexpr std::uint64_t kFillerRange = 900'100;

// The offset a filler identifier maps to (deterministic, spread over the whole file's codes).
std::uint64_t FillerOffset(std::uint64_t a_id) noexcept;

struct AddressLibraryResult {
    std::filesystem::path path;   // the file written (or meant to be)
    std::string error;            // empty on success, else what failed, naming the path
    std::size_t recordCount = 0;  // records in the file
    std::vector<std::uint8_t> typeBytes;  // the distinct record type bytes written, ascending

    [[nodiscard]] bool ok() const noexcept { return error.empty(); }
};

// Writes the address library for the running executable: its version from ReadExecutableVersion,
// every service of ServiceAddresses() as an offset from the executable's module base, and the
// fillers; records in a shuffled order using every record code, scaled and unscaled. Creates
// Data\SFSE\Plugins when missing. Replaces an existing file.
AddressLibraryResult WriteAddressLibrary(Platform a_platform);

}  // namespace hostgame
