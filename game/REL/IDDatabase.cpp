#include "REL/IDDatabase.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>
#include <system_error>

#include "REL/Module.h"
#include "diag/Fatal.h"

namespace REL {
namespace detail {

// The file as a byte source, read with ReadFile so that every byte taken is one asked for.
class file_source final : public database::byte_source {
public:
    explicit file_source(HANDLE a_file) noexcept : m_file(a_file) {}
    std::size_t read(std::uint8_t* a_out, std::size_t a_size) override
    {
        std::size_t done = 0;
        while (done < a_size) {
            const DWORD step = static_cast<DWORD>(std::min<std::size_t>(a_size - done, 1u << 30));
            DWORD got = 0;
            if (!::ReadFile(m_file, a_out + done, step, &got, nullptr) || got == 0) {
                break;
            }
            done += got;
        }
        return done;
    }

private:
    HANDLE m_file;
};

class file_handle {
public:
    explicit file_handle(HANDLE a_handle) noexcept : m_handle(a_handle) {}
    file_handle(const file_handle&) = delete;
    file_handle& operator=(const file_handle&) = delete;
    ~file_handle() noexcept
    {
        if (m_handle != INVALID_HANDLE_VALUE) {
            ::CloseHandle(m_handle);
        }
    }
    HANDLE get() const noexcept { return m_handle; }

private:
    HANDLE m_handle;
};

// The shared mapping calls, in one place.
namespace mapping {

HANDLE open(const std::wstring& a_name) noexcept
{
    return ::OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, a_name.c_str());
}

HANDLE create(const std::wstring& a_name, std::uint64_t a_size) noexcept
{
    return ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, static_cast<DWORD>(a_size >> 32),
                                static_cast<DWORD>(a_size), a_name.c_str());
}

void* map(HANDLE a_mapping, std::uint64_t a_size) noexcept
{
    return ::MapViewOfFile(a_mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, static_cast<SIZE_T>(a_size));
}

// Plug-ins built on this reader take a named mutex beside the mapping while they attach to it or
// create and fill it, so that none of them attaches to a table another process is still
// decoding. Readers that do not know the mutex are not affected: the mapping itself is unchanged.
class fill_guard {
public:
    explicit fill_guard(const std::wstring& a_mappingName) noexcept
        : m_mutex(::CreateMutexW(nullptr, FALSE, (a_mappingName + L"-Fill").c_str()))
    {
        if (m_mutex != nullptr) {
            // An abandoned mutex (its owner died while filling) is owned by us all the same.
            const DWORD waited = ::WaitForSingleObject(m_mutex, INFINITE);
            m_owned = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
        }
    }
    fill_guard(const fill_guard&) = delete;
    fill_guard& operator=(const fill_guard&) = delete;
    ~fill_guard() noexcept
    {
        if (m_owned) {
            ::ReleaseMutex(m_mutex);
        }
        if (m_mutex != nullptr) {
            ::CloseHandle(m_mutex);
        }
    }

private:
    HANDLE m_mutex;
    bool m_owned{false};
};

}  // namespace mapping

std::string to_utf8(std::wstring_view a_text)
{
    if (a_text.empty()) {
        return {};
    }
    const int length = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, a_text.data(),
                                             static_cast<int>(a_text.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, a_text.data(), static_cast<int>(a_text.size()), text.data(),
                          length, nullptr, nullptr);
    return text;
}

bool to_utf16(std::string_view a_text, std::wstring& a_out)
{
    a_out.clear();
    if (a_text.empty()) {
        return true;
    }
    const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, a_text.data(),
                                             static_cast<int>(a_text.size()), nullptr, 0);
    if (length <= 0) {
        return false;
    }
    a_out.resize(static_cast<std::size_t>(length));
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, a_text.data(), static_cast<int>(a_text.size()), a_out.data(),
                          length);
    return true;
}

}  // namespace detail

namespace {

// Process-wide and never released: the table must outlive every lookup, to the end of the
// process.
struct DatabaseState {
    std::mutex loadLock;
    std::atomic<bool> loaded{false};
    HANDLE mapping = nullptr;
    void* view = nullptr;
    database::entry_t* table = nullptr;
    std::size_t count = 0;
    int platform = IDDatabase::kPlatformUnknown;
    bool steam = false;
    const database::source_info* loadingSource = nullptr;  // set only while load_file runs
};

// Made on first use, so a lookup from another module's static constructor finds it ready.
DatabaseState& held() noexcept
{
    static DatabaseState state;
    return state;
}

void release_mapping() noexcept
{
    if (held().view != nullptr) {
        ::UnmapViewOfFile(held().view);
    }
    if (held().mapping != nullptr) {
        ::CloseHandle(held().mapping);
    }
    held().view = nullptr;
    held().mapping = nullptr;
    held().table = nullptr;
    held().count = 0;
}

void detect_platform() noexcept
{
    held().steam = ::GetModuleHandleW(L"steam_api64") != nullptr;
    held().platform = held().steam ? IDDatabase::kPlatformSteam : IDDatabase::kPlatformMicrosoftStore;
}

// Takes the view as the table; true if the mapping opened and its view mapped.
bool use_view(HANDLE a_mapping, std::uint64_t a_size, std::size_t a_count) noexcept
{
    held().mapping = a_mapping;
    held().view = detail::mapping::map(a_mapping, a_size);
    if (held().view == nullptr) {
        return false;
    }
    held().table = static_cast<database::entry_t*>(held().view);
    held().count = a_count;
    return true;
}

}  // namespace

int IDDatabase::platform() noexcept
{
    return held().platform;
}

std::string_view IDDatabase::platform_name() noexcept
{
    return held().steam ? "Steam" : "Microsoft Store";
}

std::span<const database::entry_t> IDDatabase::table() noexcept
{
    return {held().table, held().count};
}

std::string IDDatabase::mapping_name(const Version& a_version, int a_platform)
{
    return "CommonLibSF-Offsets-v2-" + a_version.string("-") + "-" + std::to_string(a_platform);
}

std::wstring IDDatabase::addresslib_filename()
{
    const std::string version = Module::get().version().string("-");
    std::wstring name = L"Data\\SFSE\\Plugins\\versionlib-" + std::wstring(version.begin(), version.end());
    detect_platform();
    if (!held().steam) {
        name += L"-" + std::to_wstring(held().platform);
    }
    name += L".bin";

    std::error_code error;
    const std::filesystem::path path = std::filesystem::current_path(error) / name;
    std::wstring text = path.wstring();
    if (!std::filesystem::exists(path, error)) {
        diag::report_fatal("Failed to find address library file: \n" + detail::to_utf8(text));
    }
    return text;
}

bool IDDatabase::load_file(const std::wstring& a_path, const Version& a_version)
{
    if (held().platform == kPlatformUnknown) {
        detect_platform();
    }
    const detail::file_handle file(::CreateFileW(a_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        diag::report_fatal("failed to open address library file");
    }

    std::string pathText = detail::to_utf8(a_path);
    if (pathText.empty() && !a_path.empty()) {
        pathText = "<unknown filename>";
    }
    const database::source_info source{std::move(pathText), a_version, platform_name()};

    detail::file_source bytes(file.get());
    database::istream_t in(bytes);
    database::header_t header;
    if (const auto failure = header.read(in, source)) {
        diag::report_fatal(failure->message);
    }
    if (header.version != a_version) {
        diag::report_fatal(database::messages::version_mismatch(header.version));
    }

    std::wstring name;
    if (!detail::to_utf16(mapping_name(a_version, held().platform), name)) {
        diag::report_fatal("Failed to generate memory map name.");
    }
    const std::uint64_t size = std::uint64_t{header.address_count} * sizeof(database::entry_t);

    const detail::mapping::fill_guard guard(name);

    // Another plug-in of this game version may have decoded the file already: take its table
    // as it is, reading nothing more from the file.
    release_mapping();
    if (HANDLE existing = detail::mapping::open(name)) {
        if (use_view(existing, size, header.address_count)) {
            return true;
        }
    }

    release_mapping();
    HANDLE created = detail::mapping::open(name);
    if (created == nullptr) {
        created = detail::mapping::create(name, size);
    }
    if (created == nullptr || !use_view(created, size, header.address_count)) {
        diag::report_fatal("failed to create shared mapping");
    }

    held().loadingSource = &source;
    unpack_file(in, header);
    held().loadingSource = nullptr;
    return true;
}

void IDDatabase::unpack_file(database::istream_t& a_in, const database::header_t& a_header)
{
    static const database::source_info unknown{"<unknown filename>", {}, "Microsoft Store"};
    const database::source_info& source =
        held().loadingSource != nullptr ? *held().loadingSource : unknown;
    const std::span<database::entry_t> table(held().table, std::min<std::size_t>(a_header.address_count,
                                                                                      held().count));
    if (const auto failure = database::unpack(a_in, a_header, table, source)) {
        diag::report_fatal(failure->message);
    }
    database::sort_by_id(table);
}

std::uint64_t IDDatabase::id2offset(std::uint64_t a_id)
{
    if (!held().loaded.load(std::memory_order_acquire)) {
        const std::scoped_lock guard(held().loadLock);
        if (!held().loaded.load(std::memory_order_relaxed)) {
            try {
                const Version version = Module::get().version();
                load_file(addresslib_filename(), version);
            } catch (const std::exception& error) {
                diag::report_fatal(std::string("failed to load the address library: ") + error.what());
            }
            // Set only now: a lookup that sees the mark finds the table complete.
            held().loaded.store(true, std::memory_order_release);
        }
    }
    const database::entry_t* entry = database::find(table(), a_id);
    if (entry == nullptr) {
        diag::report_fatal(database::messages::id_not_found(a_id));
    }
    return entry->offset;
}

}  // namespace REL
