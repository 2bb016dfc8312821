// Identifier lookups from the game module's version to the address: the file's name, the
// platform, the shared table and every lookup failure. Each scenario runs in a child process, as
// the database loads once per process.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "AddressLibraryWriter.h"
#include "REL/IDDatabase.h"
#include "REL/Module.h"
#include "REL/Relocation.h"
#include "RelTestSupport.h"
#include "MappingTestSupport.h"

namespace {

using REL::IDDatabase;
namespace messages = REL::database::messages;
namespace writer = testbed::addresslib;
using rel_test::FatalWith;

// This program's version resource, given by the test registration.
constexpr const char* kVersionText = KESTROVA_TEST_GAME_VERSION_NAME;

class AddressLookup : public rel_test::WorkingDirectoryTest {
protected:
    std::filesystem::path file_path(bool a_steam) const
    {
        return directory() / "Data" / "SFSE" / "Plugins" /
               (std::string("versionlib-") + kVersionText + (a_steam ? "" : "-1") + ".bin");
    }

    std::vector<std::uint8_t> library_bytes() const
    {
        writer::LibraryHeader header;
        header.version = {KESTROVA_TEST_GAME_VERSION};
        return writer::write_address_library(header, {{30, 0x300}, {10, 0x100}, {20, 0x208}}, writer::cycling_policy());
    }

    void put_library(bool a_steam) const { writer::save(library_bytes(), file_path(a_steam)); }

    static HMODULE load_steam_stub() { return ::LoadLibraryW((testbed::ProgramFolder() / "steam_api64.dll").c_str()); }
};

TEST_F(AddressLookup, MicrosoftStoreFileName)
{
    put_library(false);
    ASSERT_EQ(::GetModuleHandleW(L"steam_api64"), nullptr);
    EXPECT_EQ(std::filesystem::path(IDDatabase::addresslib_filename()), file_path(false));
    EXPECT_EQ(IDDatabase::platform(), IDDatabase::kPlatformMicrosoftStore);
    EXPECT_EQ(IDDatabase::platform_name(), "Microsoft Store");
}

TEST_F(AddressLookup, SteamFileName)
{
    put_library(true);
    HMODULE steam = load_steam_stub();
    ASSERT_NE(steam, nullptr);
    EXPECT_EQ(std::filesystem::path(IDDatabase::addresslib_filename()), file_path(true));
    EXPECT_EQ(IDDatabase::platform(), IDDatabase::kPlatformSteam);
    EXPECT_EQ(IDDatabase::platform_name(), "Steam");
    ::FreeLibrary(steam);
}

TEST_F(AddressLookup, MissingFileIsFatal)
{
    const std::string expected = "Failed to find address library file: \n" + file_path(false).string();
    EXPECT_EXIT(IDDatabase::addresslib_filename(), ::testing::ExitedWithCode(1), FatalWith(expected));
    // A file for the other platform does not count.
    put_library(true);
    EXPECT_EXIT(IDDatabase::addresslib_filename(), ::testing::ExitedWithCode(1), FatalWith(expected));
}

TEST_F(AddressLookup, ResolvesFromThreadsAndSharesTheMapping)
{
    put_library(false);
    EXPECT_EXIT(
        {
            std::vector<std::thread> threads;
            std::atomic<int> wrong{0};
            for (int i = 0; i < 8; ++i) {
                threads.emplace_back([&] {
                    if (IDDatabase::id2offset(20) != 0x208 || IDDatabase::id2offset(10) != 0x100) {
                        ++wrong;
                    }
                });
            }
            for (auto& thread : threads) {
                thread.join();
            }
            REL_CHILD_CHECK(wrong == 0);
            REL_CHILD_CHECK(REL::address_of_id(30) == reinterpret_cast<std::uintptr_t>(::GetModuleHandleW(nullptr)) + 0x300);
            REL_CHILD_CHECK(rel_test::mapping_content(std::string("CommonLibSF-Offsets-v2-") + kVersionText + "-1", 3) ==
                            std::vector<REL::database::entry_t>(IDDatabase::table().begin(), IDDatabase::table().end()));
            REL_CHILD_CHECK(!rel_test::mapping_exists(std::string("CommonLibSF-Offsets-v2-") + kVersionText + "-0"));
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(AddressLookup, SteamBuildUsesTheSteamMapping)
{
    put_library(true);
    EXPECT_EXIT(
        {
            REL_CHILD_CHECK(load_steam_stub() != nullptr);
            REL_CHILD_CHECK(IDDatabase::id2offset(10) == 0x100);
            REL_CHILD_CHECK(rel_test::mapping_exists(std::string("CommonLibSF-Offsets-v2-") + kVersionText + "-0"));
            REL_CHILD_CHECK(!rel_test::mapping_exists(std::string("CommonLibSF-Offsets-v2-") + kVersionText + "-1"));
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(AddressLookup, ShortFileOnSteamNamesTheSteamPlatform)
{
    auto bytes = library_bytes();
    bytes.pop_back();
    writer::save(bytes, file_path(true));
    const std::string expected = messages::truncated({file_path(true).string(), REL::Version(KESTROVA_TEST_GAME_VERSION), "Steam"});
    EXPECT_EXIT(
        {
            load_steam_stub();
            IDDatabase::id2offset(10);
        },
        ::testing::ExitedWithCode(1), FatalWith(expected));
}

TEST_F(AddressLookup, AbsentIdentifierIsFatal)
{
    put_library(false);
    for (const std::uint64_t absent : {std::uint64_t{5}, std::uint64_t{15}, std::uint64_t{25}, std::uint64_t{35}}) {
        SCOPED_TRACE(absent);
        EXPECT_EXIT(IDDatabase::id2offset(absent), ::testing::ExitedWithCode(1), FatalWith(messages::id_not_found(absent)));
    }
}

TEST_F(AddressLookup, SecondModuleAttachesWithoutReadingTheRecords)
{
    put_library(false);
    EXPECT_EXIT(
        {
            REL_CHILD_CHECK(IDDatabase::id2offset(10) == 0x100);
            // Only the header is left: decoding the records again would be fatal.
            auto bytes = library_bytes();
            bytes.resize(writer::AddressLibraryWriter(writer::LibraryHeader{}).header_size());
            writer::save(bytes, file_path(false));

            HMODULE second = ::LoadLibraryW((testbed::ProgramFolder() / "rel_second_module.dll").c_str());
            REL_CHILD_CHECK(second != nullptr);
            using IdToOffset = std::uint64_t (*)(std::uint64_t);
            using AddressOfId = std::uintptr_t (*)(std::uint64_t);
            using Table = const void* (*)();
            const auto idToOffset = reinterpret_cast<IdToOffset>(reinterpret_cast<void*>(::GetProcAddress(second, "SecondModuleIdToOffset")));
            const auto addressOfId = reinterpret_cast<AddressOfId>(reinterpret_cast<void*>(::GetProcAddress(second, "SecondModuleAddressOfId")));
            const auto table = reinterpret_cast<Table>(reinterpret_cast<void*>(::GetProcAddress(second, "SecondModuleTable")));
            REL_CHILD_CHECK(idToOffset && addressOfId && table);
            for (const std::uint64_t id : {10, 20, 30}) {
                REL_CHILD_CHECK(idToOffset(id) == IDDatabase::id2offset(id));
                REL_CHILD_CHECK(addressOfId(id) == REL::address_of_id(id));
            }
            // Its own view of the one mapping, not this module's table.
            REL_CHILD_CHECK(table() != nullptr && table() != IDDatabase::table().data());
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
