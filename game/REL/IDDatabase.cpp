#include "REL/IDDatabase.h"

#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "diag/Fatal.h"
#include "diag/Utf.h"

// The reader itself: the one-time load, the mapping it attaches to or fills, and the lookups. Needs
// no operating system: the system's calls are behind MappingSystem and LoadSystem
// (IDDatabaseWindows.cpp serves them on Windows; tests serve their own, natively too).

namespace REL {
namespace {

// Holds the fill lock for one scope.
class fill_guard {
public:
    fill_guard(MappingSystem& a_mappings, const std::wstring& a_name) noexcept
        : m_mappings(a_mappings), m_token(a_mappings.lock_fill(a_name))
    {
    }
    fill_guard(const fill_guard&) = delete;
    fill_guard& operator=(const fill_guard&) = delete;
    ~fill_guard() noexcept
    {
        if (m_token != nullptr) {
            m_mappings.unlock_fill(m_token);
        }
    }

private:
    MappingSystem& m_mappings;
    void* m_token;
};

std::string utf8_path(const std::wstring& a_path)
{
    return diag::WideToUtf8(a_path).value_or("<unknown filename>");
}

}  // namespace

// One load of one file: the stream over it, its header and what the messages say about it. Lives
// for the load alone, and the decoding steps are its own, so none of them runs outside a load.
class AddressLibrary::Loading {
public:
    Loading(database::byte_source& a_bytes, database::source_info a_source) : m_in(a_bytes), m_source(std::move(a_source))
    {
    }

    // Reads and checks the header: format and version.
    const database::header_t& read_header()
    {
        if (const auto failure = m_header.read(m_in, m_source)) {
            diag::report_fatal(failure->message);
        }
        if (m_header.version != m_source.game_version) {
            diag::report_fatal(database::messages::version_mismatch(m_header.version));
        }
        return m_header;
    }

    // Fatal when a file of a_fileSize bytes cannot hold the header's address count: checked
    // before a mapping is sized by that count.
    void check_address_count(std::uint64_t a_fileSize) const
    {
        if (const auto failure = database::check_address_count(m_header, a_fileSize, m_source)) {
            diag::report_fatal(failure->message);
        }
    }

    // Decodes the records into a_table, in file order, then sorts them; fatal on a damaged record.
    void fill(std::span<database::entry_t> a_table)
    {
        if (const auto failure = database::unpack(m_in, m_header, a_table, m_source)) {
            diag::report_fatal(failure->message);
        }
        database::sort_by_id(a_table);
    }

private:
    database::istream_t m_in;
    database::source_info m_source;
    database::header_t m_header;
};

AddressLibrary::AddressLibrary(MappingSystem& a_mappings, LoadSystem& a_load) noexcept
    : m_mappings(a_mappings), m_load(a_load)
{
}

AddressLibrary::~AddressLibrary() noexcept
{
    release_mapping();
}

void AddressLibrary::release_mapping() noexcept
{
    if (m_view != nullptr) {
        m_mappings.unmap(m_view);
    }
    if (m_mapping != nullptr) {
        m_mappings.close(m_mapping);
    }
    m_view = nullptr;
    m_mapping = nullptr;
    m_table = nullptr;
    m_count = 0;
}

void AddressLibrary::detect_platform() noexcept
{
    m_steam = m_load.steam_loaded();
    m_platform = m_steam ? kPlatformSteam : kPlatformMicrosoftStore;
}

// Takes the view as the table; true if the view mapped.
bool AddressLibrary::use_view(void* a_mapping, std::uint64_t a_size, std::size_t a_count) noexcept
{
    m_mapping = a_mapping;
    m_view = m_mappings.map(a_mapping, a_size);
    if (m_view == nullptr) {
        return false;
    }
    m_table = static_cast<database::entry_t*>(m_view);
    m_count = a_count;
    return true;
}

std::string AddressLibrary::mapping_name(const Version& a_version, int a_platform)
{
    return "CommonLibSF-Offsets-v2-" + a_version.string("-") + "-" + std::to_string(a_platform);
}

std::wstring AddressLibrary::addresslib_filename()
{
    const std::string version = m_load.game_version().string("-");
    std::wstring name = L"versionlib-" + std::wstring(version.begin(), version.end());
    detect_platform();
    if (!m_steam) {
        name += L"-" + std::to_wstring(m_platform);
    }
    name += L".bin";

    // Joined part by part, so the separators are the system's own (on Windows the same text as
    // "Data\\SFSE\\Plugins\\<name>" appended in one piece).
    std::error_code error;
    const std::filesystem::path path = std::filesystem::current_path(error) / "Data" / "SFSE" / "Plugins" / name;
    std::wstring text = path.wstring();
    if (!std::filesystem::exists(path, error)) {
        diag::report_fatal("Failed to find address library file: \n" + utf8_path(text));
    }
    return text;
}

bool AddressLibrary::load_file(const std::wstring& a_path, const Version& a_version)
{
    if (m_platform == kPlatformUnknown) {
        detect_platform();
    }
    std::uint64_t fileSize = 0;  // 0 when unknown: no count is taken on trust
    const std::unique_ptr<database::byte_source> file = m_load.open_file(a_path, fileSize);
    if (file == nullptr) {
        diag::report_fatal("failed to open address library file");
    }

    Loading loading(*file, {utf8_path(a_path), a_version, platform_name()});
    const database::header_t& header = loading.read_header();

    const auto name = diag::Utf8ToWide(mapping_name(a_version, m_platform));
    if (!name) {
        diag::report_fatal("Failed to generate memory map name.");
    }
    const std::uint64_t size = std::uint64_t{header.address_count} * sizeof(database::entry_t);

    const fill_guard guard(m_mappings, *name);

    // Another plug-in of this game version may have decoded the file already: take its table
    // as it is, reading nothing more from the file.
    release_mapping();
    if (void* existing = m_mappings.open(*name)) {
        if (use_view(existing, size, header.address_count)) {
            return true;
        }
    }

    // From here on the count sizes a mapping that this reader may make and fill: a count that the
    // file cannot hold is a file cut short, found before the system is asked for the memory.
    loading.check_address_count(fileSize);

    release_mapping();
    bool existed = false;
    void* created = m_mappings.open(*name);
    if (created != nullptr) {
        existed = true;
    } else {
        created = m_mappings.create(*name, size, existed);
    }
    if (created == nullptr || !use_view(created, size, header.address_count)) {
        diag::report_fatal("failed to create shared mapping");
    }
    // A mapping that existed after all was made by another plug-in in the meantime (one that does
    // not take the fill lock): its creator fills it, and filling it again here would write over a
    // table that plug-in is reading.
    if (existed) {
        return true;
    }
    loading.fill({m_table, m_count});
    return true;
}

std::uint64_t AddressLibrary::id2offset(std::uint64_t a_id)
{
    if (!m_loaded.load(std::memory_order_acquire)) {
        const kestrova::MutexLock guard(m_loadLock);
        if (!m_loaded.load(std::memory_order_relaxed)) {
            try {
                const Version version = m_load.game_version();
                load_file(addresslib_filename(), version);
            } catch (const std::exception& error) {
                diag::report_fatal(std::string("failed to load the address library: ") + error.what());
            }
            // Set only now: a lookup that sees the mark finds the table complete.
            m_loaded.store(true, std::memory_order_release);
        }
    }
    const database::entry_t* entry = database::find(table(), a_id);
    if (entry == nullptr) {
        diag::report_fatal(database::messages::id_not_found(a_id));
    }
    return entry->offset;
}

}  // namespace REL
