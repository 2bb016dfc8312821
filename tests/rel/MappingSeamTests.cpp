// The system's side of the shared mappings itself (REL::system_mappings): what it says of a mapping
// that already exists, and its fill lock keeping a second reader off a table still being filled.
// Every name here comes from this program's own game version, so nothing else in the Wine prefix
// uses it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AddressLibraryWriter.h"
#include "FillLockRace.h"
#include "REL/IDDatabase.h"
#include "RelTestSupport.h"

namespace {

namespace writer = testbed::addresslib;
using REL::database::entry_t;

constexpr const char* kVersionText = KESTROVA_TEST_GAME_VERSION_NAME;

std::wstring Wide(const std::string& a_text)
{
    return std::wstring(a_text.begin(), a_text.end());
}

TEST(SystemMappings, ASecondCreateOfOneNameSaysTheMappingExisted)
{
    REL::MappingSystem& mappings = REL::system_mappings();
    const std::wstring name = Wide(std::string("Kestrova-") + kVersionText + "-CreatedTwice");
    constexpr std::uint64_t kSize = 64;

    bool existed = true;
    void* first = mappings.create(name, kSize, existed);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(existed) << "a mapping made anew was reported as existing";

    existed = false;
    void* second = mappings.create(name, kSize, existed);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(existed) << "the second create of one name did not report that the mapping existed";

    // One mapping behind both handles: what one view holds the other shows.
    void* firstView = mappings.map(first, kSize);
    void* secondView = mappings.map(second, kSize);
    ASSERT_TRUE(firstView != nullptr && secondView != nullptr);
    const entry_t written{42, 0x4200};
    std::memcpy(firstView, &written, sizeof(written));
    entry_t read{};
    std::memcpy(&read, secondView, sizeof(read));
    EXPECT_EQ(read, written);
    mappings.unmap(firstView);
    mappings.unmap(secondView);
    mappings.close(first);
    mappings.close(second);

    // Once no handle is left the mapping is gone, and the next create makes it anew.
    existed = true;
    void* third = mappings.create(name, kSize, existed);
    ASSERT_NE(third, nullptr);
    EXPECT_FALSE(existed);
    mappings.close(third);
}

// A second reader (another plug-in in the game process) whose first lookup comes while the first
// reader holds the fill lock, stopped in the middle of its fill, waits for the fill to end.
class SystemFillLock : public kestrova::testing::WorkingDirectoryTest {};

TEST_F(SystemFillLock, ASecondReaderWaitsForTheFirstOnesFill)
{
    const REL::Version version(KESTROVA_TEST_GAME_VERSION);
    const std::vector<entry_t> table{{10, 0x100}, {20, 0x208}, {30, 0x300}};
    writer::LibraryHeader header;
    header.version = {KESTROVA_TEST_GAME_VERSION};
    const std::vector<std::uint8_t> bytes =
        writer::WriteAddressLibrary(header, {{30, 0x300}, {10, 0x100}, {20, 0x208}}, writer::CyclingPolicy());
    // The readers look for the file below the working directory; its bytes come from memory.
    writer::Save(bytes, Directory() / "Data" / "SFSE" / "Plugins" / (std::string("versionlib-") + kVersionText + "-1.bin"));

    const kestrova::testing::FillRace race = kestrova::testing::RaceAFill(REL::system_mappings(), version, bytes, table);

    ASSERT_EQ(race.stall, nullptr) << race.stall;
    EXPECT_FALSE(race.attachedDuringFill) << "the second reader attached to the table while it was being filled";
    EXPECT_EQ(race.wrongLookups, 0);
}

}  // namespace
