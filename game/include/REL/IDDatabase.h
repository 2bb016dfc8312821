#pragma once
// The address library: identifiers of game functions and globals turned into offsets from the
// game module's base, decoded once per game version and store build and shared between plug-ins
// through a named memory mapping.

#include <cstdint>
#include <span>
#include <string>

#include "REL/Database.h"
#include "REL/Version.h"

namespace REL {

class IDDatabase {
public:
    // Platform numbers, part of the file and mapping names.
    static constexpr int kPlatformUnknown = -1;  // before the file's path was built
    static constexpr int kPlatformSteam = 0;
    static constexpr int kPlatformMicrosoftStore = 1;

    // The offset of a_id. The first call in the process loads the database (at most once, under
    // a process-wide lock; never from DllMain, as it reads a file); later calls take no lock and
    // allocate nothing. Fatal if the database cannot be loaded or a_id is not in it.
    static std::uint64_t id2offset(std::uint64_t a_id);

    // The library file's path: <working directory>\Data\SFSE\Plugins\versionlib-<a-b-c-d>.bin on
    // Steam (a module "steam_api64" is loaded), ...-<a-b-c-d>-1.bin otherwise. Sets the platform.
    // Fatal if nothing exists at that path.
    static std::wstring addresslib_filename();

    // Opens and checks the file for a_version, then attaches to that version's shared mapping or
    // creates and fills it. Returns true; every failure is fatal. Not thread-safe: id2offset
    // calls it under its lock. Uses the platform set by addresslib_filename (detecting it here if
    // the path was not built).
    static bool load_file(const std::wstring& a_path, const Version& a_version);

    // Decodes a_header.address_count records into the mapping being created, then sorts them.
    // Only during load_file; fatal on a damaged record.
    static void unpack_file(database::istream_t& a_in, const database::header_t& a_header);

    // The shared mapping's name: CommonLibSF-Offsets-v2-<a-b-c-d>-<platform>.
    static std::string mapping_name(const Version& a_version, int a_platform);

    // -1 until the path was built, then kPlatformSteam or kPlatformMicrosoftStore.
    static int platform() noexcept;
    // The platform's name in messages: "Steam" or "Microsoft Store".
    static std::string_view platform_name() noexcept;
    // The table held now (empty before a load); sorted by identifier.
    static std::span<const database::entry_t> table() noexcept;
};

}  // namespace REL
