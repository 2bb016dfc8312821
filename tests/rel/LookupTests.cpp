// Identifier lookups from the game module's version to the address: the file's name, the
// platform, the shared table and every lookup failure. Each scenario has a reader of its own; the
// fatal ones run in a child process, as the report ends the process.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AddressLibraryWriter.h"
#include "REL/IDDatabase.h"
#include "REL/Module.h"
#include "REL/Relocation.h"
#include "RelTestSupport.h"
#include "RunTogether.h"
#include "StandInMappings.h"
#include "MappingTestSupport.h"

namespace {

using REL::AddressLibrary;
using REL::IDDatabase;
namespace messages = REL::database::messages;
namespace writer = testbed::addresslib;
using kestrova::testing::FatalWith;

// This program's version resource, given by the test registration.
constexpr const char* kVersionText = KESTROVA_TEST_GAME_VERSION_NAME;

class AddressLookup : public kestrova::testing::WorkingDirectoryTest {
protected:
    std::filesystem::path FilePath(bool a_steam) const
    {
        return Directory() / "Data" / "SFSE" / "Plugins" /
               (std::string("versionlib-") + kVersionText + (a_steam ? "" : "-1") + ".bin");
    }

    std::vector<std::uint8_t> LibraryBytes() const
    {
        writer::LibraryHeader header;
        header.version = {KESTROVA_TEST_GAME_VERSION};
        return writer::WriteAddressLibrary(header, {{30, 0x300}, {10, 0x100}, {20, 0x208}}, writer::CyclingPolicy());
    }

    void PutLibrary(bool a_steam) const { writer::Save(LibraryBytes(), FilePath(a_steam)); }

    static HMODULE LoadSteamStub() { return ::LoadLibraryW((testbed::ProgramFolder() / "steam_api64.dll").c_str()); }

    AddressLibrary library;
};

TEST_F(AddressLookup, MicrosoftStoreFileName)
{
    PutLibrary(false);
    ASSERT_EQ(::GetModuleHandleW(L"steam_api64"), nullptr);
    EXPECT_EQ(std::filesystem::path(library.addresslib_filename()), FilePath(false));
    EXPECT_EQ(library.platform(), AddressLibrary::kPlatformMicrosoftStore);
    EXPECT_EQ(library.platform_name(), "Microsoft Store");
}

TEST_F(AddressLookup, SteamFileName)
{
    PutLibrary(true);
    HMODULE steam = LoadSteamStub();
    ASSERT_NE(steam, nullptr);
    EXPECT_EQ(std::filesystem::path(library.addresslib_filename()), FilePath(true));
    EXPECT_EQ(library.platform(), AddressLibrary::kPlatformSteam);
    EXPECT_EQ(library.platform_name(), "Steam");
    ::FreeLibrary(steam);
}

TEST_F(AddressLookup, MissingFileIsFatal)
{
    const std::string expected = "Failed to find address library file: \n" + kestrova::testing::Utf8(FilePath(false));
    EXPECT_EXIT(library.addresslib_filename(), ::testing::ExitedWithCode(1), FatalWith(expected));
    // A file for the other platform does not count.
    PutLibrary(true);
    EXPECT_EXIT(library.addresslib_filename(), ::testing::ExitedWithCode(1), FatalWith(expected));
}

TEST_F(AddressLookup, ResolvesFromThreadsAndSharesTheMapping)
{
    PutLibrary(false);
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            if (library.id2offset(20) != 0x208 || library.id2offset(10) != 0x100) {
                ++wrong;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(library.id2offset(30), 0x300u);
    EXPECT_EQ(kestrova::testing::MappingContent(std::string("CommonLibSF-Offsets-v2-") + kVersionText + "-1", 3),
              std::vector<REL::database::entry_t>(library.table().begin(), library.table().end()));
    EXPECT_FALSE(kestrova::testing::MappingExists(std::string("CommonLibSF-Offsets-v2-") + kVersionText + "-0"));
}

// The process's own reader behind the kit's static interface, and address_of_id on it.
TEST_F(AddressLookup, TheStaticInterfaceIsTheProcessReader)
{
    PutLibrary(false);
    EXPECT_EQ(REL::address_of_id(30), reinterpret_cast<std::uintptr_t>(::GetModuleHandleW(nullptr)) + 0x300);
    EXPECT_EQ(IDDatabase::id2offset(20), 0x208u);
    EXPECT_EQ(IDDatabase::table().data(), IDDatabase::instance().table().data());
    EXPECT_EQ(IDDatabase::platform(), AddressLibrary::kPlatformMicrosoftStore);
}

// The first lookup made by many threads at once, all started together: the file is loaded once
// (one mapping made, one fill), and every thread gets the table whole.
TEST_F(AddressLookup, TheFirstLookupFromManyThreadsLoadsOnce)
{
    PutLibrary(false);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        kestrova::testing::StandInMappings mappings;
        AddressLibrary reader(mappings);
        constexpr int kThreads = 12;
        std::atomic<int> wrong{0};
        kestrova::testing::RunTogether(kThreads, [&](int) {
            for (const auto& [id, offset] : {std::pair{10, 0x100}, std::pair{20, 0x208}, std::pair{30, 0x300}}) {
                if (reader.id2offset(static_cast<std::uint64_t>(id)) != static_cast<std::uint64_t>(offset)) {
                    ++wrong;
                }
            }
        });
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(mappings.creates, 1);
        EXPECT_EQ(mappings.fillLocks, 1);
    }
}

TEST_F(AddressLookup, SteamBuildUsesTheSteamMapping)
{
    PutLibrary(true);
    HMODULE steam = LoadSteamStub();
    ASSERT_NE(steam, nullptr);
    EXPECT_EQ(library.id2offset(10), 0x100u);
    EXPECT_TRUE(kestrova::testing::MappingExists(std::string("CommonLibSF-Offsets-v2-") + kVersionText + "-0"));
    EXPECT_FALSE(kestrova::testing::MappingExists(std::string("CommonLibSF-Offsets-v2-") + kVersionText + "-1"));
    ::FreeLibrary(steam);
}

TEST_F(AddressLookup, ShortFileOnSteamNamesTheSteamPlatform)
{
    auto bytes = LibraryBytes();
    bytes.pop_back();
    writer::Save(bytes, FilePath(true));
    const std::string expected =
        messages::truncated({kestrova::testing::Utf8(FilePath(true)), REL::Version(KESTROVA_TEST_GAME_VERSION), "Steam"});
    EXPECT_EXIT(
        {
            LoadSteamStub();
            library.id2offset(10);
        },
        ::testing::ExitedWithCode(1), FatalWith(expected));
}

TEST_F(AddressLookup, AbsentIdentifierIsFatal)
{
    PutLibrary(false);
    for (const std::uint64_t absent : {std::uint64_t{5}, std::uint64_t{15}, std::uint64_t{25}, std::uint64_t{35}}) {
        SCOPED_TRACE(absent);
        EXPECT_EXIT(library.id2offset(absent), ::testing::ExitedWithCode(1), FatalWith(messages::id_not_found(absent)));
    }
}

TEST_F(AddressLookup, SecondModuleAttachesWithoutReadingTheRecords)
{
    PutLibrary(false);
    ASSERT_EQ(library.id2offset(10), 0x100u);
    // Only the header is left: decoding the records again would be fatal.
    auto bytes = LibraryBytes();
    bytes.resize(writer::AddressLibraryWriter(writer::LibraryHeader{}).HeaderSize());
    writer::Save(bytes, FilePath(false));

    HMODULE second = ::LoadLibraryW((testbed::ProgramFolder() / "kestrova_rel_second_module.dll").c_str());
    ASSERT_NE(second, nullptr);
    using IdToOffset = std::uint64_t (*)(std::uint64_t);
    using AddressOfId = std::uintptr_t (*)(std::uint64_t);
    using Table = const void* (*)();
    const auto idToOffset = reinterpret_cast<IdToOffset>(reinterpret_cast<void*>(::GetProcAddress(second, "SecondModuleIdToOffset")));
    const auto addressOfId = reinterpret_cast<AddressOfId>(reinterpret_cast<void*>(::GetProcAddress(second, "SecondModuleAddressOfId")));
    const auto table = reinterpret_cast<Table>(reinterpret_cast<void*>(::GetProcAddress(second, "SecondModuleTable")));
    ASSERT_TRUE(idToOffset && addressOfId && table);
    for (const std::uint64_t id : {10, 20, 30}) {
        EXPECT_EQ(idToOffset(id), library.id2offset(id));
        EXPECT_EQ(addressOfId(id), reinterpret_cast<std::uintptr_t>(::GetModuleHandleW(nullptr)) + library.id2offset(id));
    }
    // Its own view of the one mapping, not this reader's table.
    EXPECT_TRUE(table() != nullptr && table() != library.table().data());
    // The second module keeps its view to the end of the process; this test is its only user.
}

}  // namespace
