// Address library speed: loading a file of 1,000,000 records against merely reading its bytes,
// one lookup, and a second module attaching to the shared table (for a large and a small file).
// A benchmark, not a test: it prints its measurements and judges nothing.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AddressLibraryWriter.h"
#include "REL/IDDatabase.h"
#include "REL/Module.h"
#include "diag/Fatal.h"

namespace {

// A failure here is a broken benchmark set-up: say so and stop, without a message box.
class SetUpFailure final : public diag::FatalReporter {
public:
    void Report(std::string_view a_message, diag::source_location) noexcept override
    {
        std::fprintf(stderr, "fatal: %.*s\n", static_cast<int>(a_message.size()), a_message.data());
        std::_Exit(1);
    }
};

namespace writer = testbed::addresslib;
using Clock = std::chrono::steady_clock;

double MedianMs(int a_runs, const std::function<void()>& a_work)
{
    std::vector<double> times;
    for (int i = 0; i < a_runs; ++i) {
        const auto start = Clock::now();
        a_work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Mostly identifier code 1 and small offset steps, some of them scaled, now and then a jump to an
// absolute identifier or offset: the shape of a real game's table.
std::vector<writer::Entry> RealisticEntries(std::size_t a_count)
{
    std::vector<writer::Entry> entries;
    entries.reserve(a_count);
    std::uint64_t state = 0x9E3779B97F4A7C15;
    std::uint64_t id = 1;
    std::uint64_t offset = 0x1000;
    for (std::size_t i = 0; i < a_count; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const unsigned roll = static_cast<unsigned>(state % 100);
        id += roll < 85 ? 1 : roll < 97 ? 2 + (state >> 8) % 200 : 300 + (state >> 8) % 60000;
        if (roll < 50) {
            offset += 16 * (1 + (state >> 20) % 120);  // scaled: a multiple of the pointer size
        } else if (roll < 95) {
            offset += 1 + (state >> 20) % 250;
        } else {
            offset = 0x100000 + (state >> 24) % 0x7000000;  // absolute
        }
        entries.push_back({id, offset});
    }
    return entries;
}

std::vector<std::uint8_t> ReadAll(const std::wstring& a_path)
{
    HANDLE file = ::CreateFileW(a_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    LARGE_INTEGER size{};
    ::GetFileSizeEx(file, &size);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.QuadPart));
    DWORD got = 0;
    ::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    ::CloseHandle(file);
    return bytes;
}

// Load with another holder of the mapping alive: the attaching path.
double AttachMs(const std::wstring& a_path, const REL::Version& a_version)
{
    REL::IDDatabase::load_file(a_path, a_version);
    const std::string name = REL::IDDatabase::mapping_name(a_version, REL::IDDatabase::platform());
    HANDLE other = ::OpenFileMappingW(FILE_MAP_READ, FALSE, std::wstring(name.begin(), name.end()).c_str());
    const double time = MedianMs(21, [&] { REL::IDDatabase::load_file(a_path, a_version); });
    ::CloseHandle(other);
    return time;
}

}  // namespace

int main()
{
    diag::SetFatalReporter(*new SetUpFailure());  // never destroyed: it must live to the end of the process
    const REL::Version version = REL::Module::get().version();
    const std::string versionText = version.string("-");
    const auto folder = std::filesystem::temp_directory_path() / ("kestrova-addresslib-bench-" + versionText);
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);

    writer::LibraryHeader header;
    header.version = {version.major(), version.minor(), version.patch(), version.build()};
    const auto entries = RealisticEntries(1000000);
    const auto bytes = writer::WriteAddressLibrary(header, entries, writer::CompactPolicy());
    const auto large = (folder / "Data" / "SFSE" / "Plugins" / ("versionlib-" + versionText + "-1.bin")).wstring();
    writer::Save(bytes, large);

    const REL::Version smallVersion(version.major(), version.minor(), version.patch(),
                                    static_cast<std::uint16_t>(version.build() + 1));
    writer::LibraryHeader smallHeader = header;
    smallHeader.version[3] += 1;
    const auto smallEntries = RealisticEntries(1000);
    const auto small = (folder / "small.bin").wstring();
    writer::Save(writer::WriteAddressLibrary(smallHeader, smallEntries), small);

    constexpr int kRuns = 15;
    std::size_t sink = 0;
    const double readMs = MedianMs(kRuns, [&] { sink += ReadAll(large).size(); });
    const double loadMs = MedianMs(kRuns, [&] { REL::IDDatabase::load_file(large, version); });
    // What any loader pays before decoding a byte: a fresh shared table of count x 16 bytes,
    // every page of it faulted in once.
    const double tableMs = MedianMs(kRuns, [&] {
        const std::size_t size = entries.size() * sizeof(REL::database::entry_t);
        HANDLE mapping = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                              static_cast<DWORD>(size), nullptr);
        auto* view = static_cast<volatile std::uint8_t*>(::MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, size));
        for (std::size_t at = 0; at < size; at += 4096) {
            view[at] = 1;
        }
        ::UnmapViewOfFile(const_cast<std::uint8_t*>(view));
        ::CloseHandle(mapping);
    });

    // The first lookup loads through the game module's version and this folder's file.
    const std::uint64_t first = REL::IDDatabase::id2offset(entries[entries.size() / 2].id);
    constexpr int kLookups = 200000;
    std::vector<std::uint64_t> ids;
    for (int i = 0; i < kLookups; ++i) {
        ids.push_back(entries[(static_cast<std::size_t>(i) * 7919) % entries.size()].id);
    }
    std::uint64_t total = first;
    const double lookupBatchMs = MedianMs(kRuns, [&] {
        for (const std::uint64_t id : ids) {
            total += REL::IDDatabase::id2offset(id);
        }
    });

    const double attachLargeMs = AttachMs(large, version);
    const double attachSmallMs = AttachMs(small, smallVersion);

    std::printf("address library: %zu records, %zu bytes\n", entries.size(), bytes.size());
    std::printf("read file bytes  (median of %d): %8.3f ms\n", kRuns, readMs);
    std::printf("load (decode+map, median of %d): %8.3f ms   ratio load/read: %.2f\n", kRuns, loadMs, loadMs / readMs);
    std::printf("fresh %zu-byte shared table, pages faulted in (median of %d): %8.3f ms   load minus that, over read: %.2f\n",
                entries.size() * sizeof(REL::database::entry_t), kRuns, tableMs, (loadMs - tableMs) / readMs);
    std::printf("one lookup       (median of %d batches of %d): %8.1f ns\n", kRuns, kLookups,
                lookupBatchMs * 1e6 / kLookups);
    std::printf("second module attaching, 1,000,000 records (median of 21): %8.3f ms\n", attachLargeMs);
    std::printf("second module attaching,     1,000 records (median of 21): %8.3f ms\n", attachSmallMs);
    std::printf("(checksum %llu %zu)\n", static_cast<unsigned long long>(total), sink);

    std::error_code ignored;
    std::filesystem::current_path(folder.parent_path(), ignored);
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
