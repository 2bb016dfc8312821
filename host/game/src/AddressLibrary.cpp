/*
 * Writes the address library that a plug-in uses to find the host's functions and globals, laid
 * out for the version of the running executable. WriteAddressLibrary reads that version, names the
 * file from it and the platform, turns each service address into an offset from the executable's
 * base, pads the list with fillers and hands it to the encoder. The service list is built once and
 * shared by later calls; the filler offsets depend on the identifier alone, so both stay the same
 * for the whole run.
 */
#include "hostgame/AddressLibrary.h"

#include <windows.h>

#include <algorithm>
#include <charconv>
#include <exception>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "AddressLibraryWriter.h"
#include "Console.h"
#include "EventSources.h"
#include "GameStrings.h"
#include "ServiceAddress.h"
#include "UiObject.h"
#include "game/Services.h"

namespace hostgame {
namespace {

namespace addresslib = testbed::addresslib;

// Reads dotted decimal parts from the left. Missing trailing parts stay zero, so "1.2" gives 1, 2,
// 0, 0, while "1." is rejected for its empty second part. Once the version is full, the rest of
// the text is ignored.
std::optional<GameVersion> ParseProductVersion(std::wstring_view a_text)
{
    GameVersion version{};
    std::size_t part = 0;
    std::size_t start = 0;
    while (part < version.size()) {
        const std::size_t dot = a_text.find(L'.', start);
        const std::wstring_view piece = a_text.substr(start, dot == std::wstring_view::npos ? dot : dot - start);
        // Five digits hold every 16-bit value and keep the sum below within 32 bits; 65536 passes
        // here and fails the range check instead.
        if (piece.empty() || piece.size() > 5) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (const wchar_t c : piece) {
            if (c < L'0' || c > L'9') {
                return std::nullopt;
            }
            value = value * 10 + static_cast<std::uint32_t>(c - L'0');
        }
        if (value > 0xFFFF) {
            return std::nullopt;
        }
        version[part++] = static_cast<std::uint16_t>(value);
        if (dot == std::wstring_view::npos) {
            break;
        }
        start = dot + 1;
    }
    return version;
}

std::string VersionText(const GameVersion& a_version, char a_separator)
{
    std::string text;
    for (std::size_t i = 0; i < a_version.size(); ++i) {
        if (i) {
            text += a_separator;
        }
        text += std::to_string(a_version[i]);
    }
    return text;
}

// Fillers follow their identifier (16 bytes apart, some of them not a multiple of the pointer
// size), so neighbouring records differ by little and the short relative codes are used too.
std::vector<addresslib::Entry> BuildEntries(std::uintptr_t a_base)
{
    std::unordered_set<std::uint64_t> served;
    std::vector<addresslib::Entry> entries;
    entries.reserve(kFillerRange + 32);
    for (const ServiceAddress& service : ServiceAddresses()) {
        // Remembered so that no filler takes the identifier of a real service, which would give
        // one identifier two offsets.
        served.insert(service.id);
        // Stored relative to the module base, because the executable may be loaded at a different
        // address in each run.
        entries.push_back({service.id, service.address - a_base});
    }
    for (std::uint64_t id = 1; id <= kFillerRange; ++id) {
        if (!served.contains(id)) {
            entries.push_back({id, FillerOffset(id)});
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const addresslib::Entry& a, const addresslib::Entry& b) { return a.id < b.id; });
    // A real file is not sorted throughout: swap every third pair of neighbours, which gives
    // records that step back in identifier and offset.
    for (std::size_t i = 0; i + 1 < entries.size(); i += 6) {
        std::swap(entries[i], entries[i + 1]);
    }
    return entries;
}

}  // namespace

std::span<const ServiceAddress> ServiceAddresses()
{
    // Built on the first call, under the language's guard for static locals, and never changed
    // after, so the returned span stays valid.
    static const std::vector<ServiceAddress> services = [] {
        std::vector<ServiceAddress> list{
            {game::ids::GameUI, "GameUI", detail::AddressOf(&detail::g_uiGlobal)},
            {game::ids::MakeGameString, "MakeGameString", detail::AddressOf(&detail::MakeGameStringService)},
            {game::ids::ReleaseGameString, "ReleaseGameString", detail::AddressOf(&detail::ReleaseGameStringService)},
            {game::ids::QueryMenuOpen, "QueryMenuOpen", detail::AddressOf(&detail::QueryMenuOpenService)},
        };
        detail::AppendEventServices(list);
        detail::AppendConsoleServices(list);
        std::sort(list.begin(), list.end(),
                  [](const ServiceAddress& a, const ServiceAddress& b) { return a.id < b.id; });
        return list;
    }();
    return services;
}

std::uint64_t FillerOffset(std::uint64_t a_id) noexcept
{
    // A cheap mix of the identifier picks the small jitter.
    std::uint64_t mix = a_id * 0x9E3779B97F4A7C15ull;
    mix ^= mix >> 29;
    // The jitter can exceed the 16-byte spacing, so neighbouring offsets may coincide or step
    // back. Identifier 1 gets jitter 16 and offset 0x1020; identifier 7 gets jitter 3 and offset
    // 0x1073.
    const std::uint64_t jitter = (mix % 4) * 8 + ((a_id % 7 == 0) ? 3 : 0);
    if (a_id % 1000 == 999) {
        return 0x1'0000'0000ull + a_id * 8;  // beyond 32 bits: only the eight-byte code holds it
    }
    return 0x1000 + a_id * 16 + jitter;
}

std::optional<GameVersion> ReadExecutableVersion()
{
    wchar_t path[MAX_PATH + 1]{};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A path that does not fit is cut and reported with the full buffer size, so that length
    // counts as failure too.
    if (length == 0 || length >= MAX_PATH) {
        return std::nullopt;
    }
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    if (size == 0) {
        return std::nullopt;
    }
    std::vector<std::byte> block(size);
    if (!GetFileVersionInfoW(path, 0, size, block.data())) {
        return std::nullopt;
    }
    void* text = nullptr;
    UINT textLength = 0;
    // The text found points into block, which must therefore outlive the parsing; the result is a
    // copy.
    if (!VerQueryValueW(block.data(), L"\\StringFileInfo\\040904B0\\ProductVersion", &text, &textLength) ||
        !text || textLength == 0) {
        return std::nullopt;
    }
    return ParseProductVersion(std::wstring_view(static_cast<const wchar_t*>(text)));
}

Platform DetectPlatform()
{
    // Asks only whether the module is already loaded, without loading it, so the answer depends on
    // when this is called.
    return GetModuleHandleW(L"steam_api64") ? Platform::kSteam : Platform::kStore;
}

std::filesystem::path AddressLibraryPath(const GameVersion& a_version, Platform a_platform)
{
    std::string name = "versionlib-" + VersionText(a_version, '-');
    if (a_platform == Platform::kStore) {
        name += "-1";
    }
    name += ".bin";
    return std::filesystem::current_path() / "Data" / "SFSE" / "Plugins" / name;
}

// Standard exceptions end up as text in the result's error, together with the path if it was
// already known. The platform changes the file name only, not the entries.
AddressLibraryResult WriteAddressLibrary(Platform a_platform)
{
    AddressLibraryResult result;
    try {
        const auto version = ReadExecutableVersion();
        if (!version) {
            result.error = "the executable has no readable product version, so no address library "
                           "can be named for it";
            return result;
        }
        result.path = AddressLibraryPath(*version, a_platform);
        const auto base = reinterpret_cast<std::uintptr_t>(GetModuleHandleW(nullptr));
        const std::vector<addresslib::Entry> entries = BuildEntries(base);

        addresslib::LibraryHeader header;
        header.version = {version->at(0), version->at(1), version->at(2), version->at(3)};
        header.name = "Starfield";
        header.pointerSize = 8;

        std::array<bool, 256> used{};
        const addresslib::EncodingPolicy cycle = addresslib::CyclingPolicy();
        // Wraps the cycling policy to note each type byte it picks. It holds used and cycle by
        // reference, so both must live until the encoding is done.
        const addresslib::EncodingPolicy recorded = [&](const addresslib::RecordContext& a_context) {
            const addresslib::Encoding encoding = cycle(a_context);
            used[encoding.TypeByte()] = true;
            return encoding;
        };
        const std::vector<std::uint8_t> bytes = addresslib::WriteAddressLibrary(header, entries, recorded);
        addresslib::Save(bytes, result.path);
        // Reached only after saving succeeded, so a failed write reports neither a record count
        // nor type bytes.
        result.recordCount = entries.size();
        for (std::size_t i = 0; i < used.size(); ++i) {
            if (used[i]) {
                result.typeBytes.push_back(static_cast<std::uint8_t>(i));
            }
        }
    } catch (const std::exception& failure) {
        result.error = "writing the address library " + result.path.string() + " failed: " + failure.what();
    }
    return result;
}

}  // namespace hostgame
