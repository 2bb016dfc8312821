#pragma once
// The address library: identifiers of game functions and globals turned into offsets from the
// game module's base, decoded once per game version and store build and shared between plug-ins
// through a named memory mapping.
//
// AddressLibrary is the reader itself, an object a test can make with a stand-in for the system's
// mappings; IDDatabase is the kit's static interface, a thin facade over the process's one reader.

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "REL/Database.h"
#include "REL/Version.h"
#include "diag/Mutex.h"

namespace REL {

// The named shared mappings as the reader uses them; every call is a thin wrapper of one system
// call. Handles and views are opaque; null is failure. Called by the reader's load (under its
// load lock when a lookup loads) and its destructor, never by two threads at once for one reader.
class MappingSystem {
public:
    virtual ~MappingSystem() = default;

    // An existing mapping of that name, opened for reading and writing; null when there is none.
    virtual void* open(const std::wstring& a_name) noexcept = 0;
    // A new mapping of a_size bytes on the paging file; null on failure. a_existed is set when
    // the system handed back a mapping that another process made meanwhile (its content is that
    // process's: attach to it, never fill it).
    virtual void* create(const std::wstring& a_name, std::uint64_t a_size, bool& a_existed) noexcept = 0;
    // A read-write view of a_size bytes from offset 0; null on failure.
    virtual void* map(void* a_mapping, std::uint64_t a_size) noexcept = 0;
    virtual void unmap(void* a_view) noexcept = 0;
    virtual void close(void* a_mapping) noexcept = 0;

    // The fill lock beside the mapping of a_name: readers built from these sources hold it while
    // they attach to the mapping or create and fill it, so none attaches to a table another is
    // still decoding. Returns a token for unlock_fill (null: no lock could be had, and the load
    // goes on without it).
    virtual void* lock_fill(const std::wstring& a_name) noexcept = 0;
    virtual void unlock_fill(void* a_token) noexcept = 0;
};

// The system's mappings (OpenFileMappingW, CreateFileMappingW, MapViewOfFile, a named mutex).
// Windows only.
MappingSystem& system_mappings() noexcept;

// What a load asks of the system besides the mappings; every call is a thin wrapper of one system
// query. Called by the reader's load (under its load lock when a lookup loads) and by
// addresslib_filename, never by two threads at once for one reader.
class LoadSystem {
public:
    virtual ~LoadSystem() = default;

    // The game module's version (Module::get(): fatal when it cannot be read).
    virtual Version game_version() = 0;
    // True when a module "steam_api64" is loaded in this process.
    virtual bool steam_loaded() noexcept = 0;
    // The file at a_path opened for reading, each byte read one asked for; null when it cannot be
    // opened. a_size is set to its size in bytes, 0 when the system cannot tell.
    virtual std::unique_ptr<database::byte_source> open_file(const std::wstring& a_path, std::uint64_t& a_size) = 0;
};

// The game module record, GetModuleHandleW and CreateFileW/ReadFile. Windows only.
LoadSystem& system_load() noexcept;

class AddressLibrary {
public:
    // Platform numbers, part of the file and mapping names.
    static constexpr int kPlatformUnknown = -1;  // before the file's path was built
    static constexpr int kPlatformSteam = 0;
    static constexpr int kPlatformMicrosoftStore = 1;

    // A reader with nothing loaded, on a_mappings and a_load (which must outlive it).
    explicit AddressLibrary(MappingSystem& a_mappings = system_mappings(), LoadSystem& a_load = system_load()) noexcept;
    AddressLibrary(const AddressLibrary&) = delete;
    AddressLibrary& operator=(const AddressLibrary&) = delete;
    // Releases the mapping held. The process's own reader is never destroyed.
    ~AddressLibrary() noexcept;

    // The offset of a_id. The first call loads the library for the game module's version (at
    // most once, under this reader's lock, whichever threads ask at once; never from DllMain, as
    // it reads a file); later calls take no lock and allocate nothing. Fatal if the library
    // cannot be loaded or a_id is not in it.
    std::uint64_t id2offset(std::uint64_t a_id) KESTROVA_EXCLUDES(m_loadLock);

    // The library file's path: <working directory>\Data\SFSE\Plugins\versionlib-<a-b-c-d>.bin on
    // Steam (a module "steam_api64" is loaded), ...-<a-b-c-d>-1.bin otherwise. Sets the platform.
    // Fatal if nothing exists at that path.
    std::wstring addresslib_filename();

    // Opens and checks the file for a_version, then attaches to that version's shared mapping or
    // creates and fills it. Returns true; every failure is fatal. Not thread-safe (id2offset
    // calls it under its lock). Uses the platform set by addresslib_filename (detecting it here
    // if the path was not built).
    bool load_file(const std::wstring& a_path, const Version& a_version);

    // -1 until the path was built, then kPlatformSteam or kPlatformMicrosoftStore.
    int platform() const noexcept { return m_platform; }
    // The platform's name in messages: "Steam" or "Microsoft Store".
    std::string_view platform_name() const noexcept { return m_steam ? "Steam" : "Microsoft Store"; }
    // The table held now (empty before a load); sorted by identifier.
    std::span<const database::entry_t> table() const noexcept { return {m_table, m_count}; }

    // The shared mapping's name: CommonLibSF-Offsets-v2-<a-b-c-d>-<platform>.
    static std::string mapping_name(const Version& a_version, int a_platform);

private:
    class Loading;

    void detect_platform() noexcept;
    void release_mapping() noexcept;
    bool use_view(void* a_mapping, std::uint64_t a_size, std::size_t a_count) noexcept;

    MappingSystem& m_mappings;
    LoadSystem& m_load;
    kestrova::Mutex m_loadLock;       // held by the first lookup while it loads
    std::atomic<bool> m_loaded{false};  // set once the table is complete; never cleared
    // Written by a load alone (under m_loadLock when a lookup loads) and read without any lock
    // once m_loaded is set, so no mutex guards them.
    void* m_mapping = nullptr;
    void* m_view = nullptr;
    database::entry_t* m_table = nullptr;
    std::size_t m_count = 0;
    int m_platform = kPlatformUnknown;
    bool m_steam = false;
};

// The kit's interface: the process's one reader, made on first use (so a lookup from another
// module's static constructor finds it ready) and kept to the end of the process.
class IDDatabase {
public:
    static constexpr int kPlatformUnknown = AddressLibrary::kPlatformUnknown;
    static constexpr int kPlatformSteam = AddressLibrary::kPlatformSteam;
    static constexpr int kPlatformMicrosoftStore = AddressLibrary::kPlatformMicrosoftStore;

    static AddressLibrary& instance() noexcept;

    static std::uint64_t id2offset(std::uint64_t a_id) { return instance().id2offset(a_id); }
    static std::wstring addresslib_filename() { return instance().addresslib_filename(); }
    static bool load_file(const std::wstring& a_path, const Version& a_version)
    {
        return instance().load_file(a_path, a_version);
    }
    static std::string mapping_name(const Version& a_version, int a_platform)
    {
        return AddressLibrary::mapping_name(a_version, a_platform);
    }
    static int platform() noexcept { return instance().platform(); }
    static std::string_view platform_name() noexcept { return instance().platform_name(); }
    static std::span<const database::entry_t> table() noexcept { return instance().table(); }
};

}  // namespace REL
