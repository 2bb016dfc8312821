#include "REL/IDDatabase.h"

// The system side of the address library on Windows: the mappings, the file and the game module
// record behind the reader's seams, and the process's one reader.

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>

#include "REL/Module.h"

namespace REL {
namespace {

// The file as a byte source, read with ReadFile so that every byte taken is one asked for. Owns
// the handle.
class file_source final : public database::byte_source {
public:
    explicit file_source(HANDLE a_file) noexcept : m_file(a_file) {}
    file_source(const file_source&) = delete;
    file_source& operator=(const file_source&) = delete;
    ~file_source() noexcept override { ::CloseHandle(m_file); }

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

class windows_load final : public LoadSystem {
public:
    Version game_version() override { return Module::get().version(); }

    bool steam_loaded() noexcept override { return ::GetModuleHandleW(L"steam_api64") != nullptr; }

    std::unique_ptr<database::byte_source> open_file(const std::wstring& a_path, std::uint64_t& a_size) override
    {
        a_size = 0;
        HANDLE file = ::CreateFileW(a_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return nullptr;
        }
        std::unique_ptr<file_source> source;
        try {
            source = std::make_unique<file_source>(file);
        } catch (...) {
            ::CloseHandle(file);
            throw;
        }
        LARGE_INTEGER size{};
        if (::GetFileSizeEx(file, &size)) {
            a_size = static_cast<std::uint64_t>(size.QuadPart);
        }
        return source;
    }
};

class windows_mappings final : public MappingSystem {
public:
    void* open(const std::wstring& a_name) noexcept override
    {
        return ::OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, a_name.c_str());
    }

    void* create(const std::wstring& a_name, std::uint64_t a_size, bool& a_existed) noexcept override
    {
        HANDLE mapping = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                              static_cast<DWORD>(a_size >> 32), static_cast<DWORD>(a_size),
                                              a_name.c_str());
        a_existed = mapping != nullptr && ::GetLastError() == ERROR_ALREADY_EXISTS;
        return mapping;
    }

    void* map(void* a_mapping, std::uint64_t a_size) noexcept override
    {
        return ::MapViewOfFile(a_mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, static_cast<SIZE_T>(a_size));
    }

    void unmap(void* a_view) noexcept override { ::UnmapViewOfFile(a_view); }
    void close(void* a_mapping) noexcept override { ::CloseHandle(a_mapping); }

    void* lock_fill(const std::wstring& a_name) noexcept override
    {
        HANDLE mutex = ::CreateMutexW(nullptr, FALSE, (a_name + L"-Fill").c_str());
        if (mutex == nullptr) {
            return nullptr;
        }
        // An abandoned mutex (its owner died while filling) is owned by us all the same.
        const DWORD waited = ::WaitForSingleObject(mutex, INFINITE);
        if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
            ::CloseHandle(mutex);
            return nullptr;
        }
        return mutex;
    }

    void unlock_fill(void* a_token) noexcept override
    {
        ::ReleaseMutex(a_token);
        ::CloseHandle(a_token);
    }
};

}  // namespace

// The reader below is never destroyed, so neither are the seams it holds: a static object here
// would be destroyed at exit, under a lookup from another module's static destructor.
MappingSystem& system_mappings() noexcept
{
    static windows_mappings* const mappings = new windows_mappings();
    return *mappings;
}

LoadSystem& system_load() noexcept
{
    static windows_load* const load = new windows_load();
    return *load;
}

AddressLibrary& IDDatabase::instance() noexcept
{
    // Never destroyed: lookups from other modules' static destructors may come after this one's.
    static AddressLibrary* const library = new AddressLibrary();
    return *library;
}

}  // namespace REL
