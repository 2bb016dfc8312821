// The address library's first lookup made by many threads at once, all started together: the file
// is read once, the table made and filled once (or attached to once, when another plug-in made
// it), and every thread gets every offset right; and a second reader's first lookup waiting for
// the first reader's fill. The system's side (mappings, the file, the game
// module's version) is this program's own, so it needs no operating system and runs natively
// under ThreadSanitizer too; a failing load shows why through the test programs' fatal report.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "AddressLibraryWriter.h"
#include "FillLockRace.h"
#include "MemoryLoad.h"
#include "REL/IDDatabase.h"
#include "RunTogether.h"
#include "StandInMappings.h"
#include "TestFiles.h"

namespace {

namespace writer = testbed::addresslib;
using REL::database::entry_t;

constexpr REL::Version kGameVersion{1, 9, 71, 0};
const std::wstring kMappingName = L"CommonLibSF-Offsets-v2-1-9-71-0-1";
const std::vector<entry_t> kTable = {{10, 0x100}, {20, 0x208}, {30, 0x300}, {40, 0x4F0}};

using kestrova::testing::MemoryLoad;

std::vector<std::uint8_t> LibraryBytes()
{
    writer::LibraryHeader header;
    header.version = {1, 9, 71, 0};
    // Out of order in the file: the load sorts.
    return writer::WriteAddressLibrary(header, {{30, 0x300}, {10, 0x100}, {40, 0x4F0}, {20, 0x208}},
                                         writer::CyclingPolicy());
}

// a_threads threads, started together, each looking up every identifier of kTable; the number of
// wrong offsets seen.
int RaceFirstLookups(REL::AddressLibrary& a_reader, int a_threads)
{
    std::atomic<int> wrong{0};
    kestrova::testing::RunTogether(a_threads, [&](int t) {
        // Each thread starts at another identifier, so the first lookups differ too.
        for (std::size_t n = 0; n < kTable.size(); ++n) {
            const entry_t& expected = kTable[(n + static_cast<std::size_t>(t)) % kTable.size()];
            if (a_reader.id2offset(expected.id) != expected.offset) {
                ++wrong;
            }
        }
    });
    return wrong.load();
}

class FirstLookup : public ::testing::Test {
protected:
    // The file must exist where the reader looks for it; its bytes come from MemoryLoad.
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_folder.emplace(kestrova::testing::ScratchFolder::Mode::kEnter, std::string("rel-first-") + info->name());
        writer::Save(LibraryBytes(), FilePath());
    }
    void TearDown() override { m_folder.reset(); }

    std::filesystem::path FilePath() const
    {
        return m_folder->Path() / "Data" / "SFSE" / "Plugins" / "versionlib-1-9-71-0-1.bin";
    }

private:
    std::optional<kestrova::testing::ScratchFolder> m_folder;
};

TEST_F(FirstLookup, FromManyThreadsReadsTheFileAndFillsTheTableOnce)
{
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        kestrova::testing::StandInMappings mappings;
        MemoryLoad load(kGameVersion, LibraryBytes());
        REL::AddressLibrary reader(mappings, load);

        EXPECT_EQ(RaceFirstLookups(reader, 12), 0);
        EXPECT_EQ(load.opens, 1);
        EXPECT_EQ(std::filesystem::path(load.opened), FilePath());
        EXPECT_EQ(mappings.creates, 1);
        EXPECT_EQ(mappings.fillLocks, 1);
        EXPECT_EQ(mappings.Entries(kMappingName), kTable);
        EXPECT_EQ(reader.platform(), REL::AddressLibrary::kPlatformMicrosoftStore);
    }
}

TEST_F(FirstLookup, FromManyThreadsAttachesOnceToATableAnotherPluginMade)
{
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        kestrova::testing::StandInMappings mappings;
        auto& made = mappings.Put(kMappingName, kTable.size() * sizeof(entry_t));
        std::memcpy(made.bytes.data(), kTable.data(), made.bytes.size());
        // Only the header is left in the file: decoding the records would be fatal.
        std::vector<std::uint8_t> bytes = LibraryBytes();
        bytes.resize(writer::AddressLibraryWriter(writer::LibraryHeader{}).HeaderSize());
        MemoryLoad load(kGameVersion, std::move(bytes));
        REL::AddressLibrary reader(mappings, load);

        EXPECT_EQ(RaceFirstLookups(reader, 12), 0);
        EXPECT_EQ(load.opens, 1);
        EXPECT_EQ(mappings.creates, 0);
        EXPECT_EQ(mappings.fillLocks, 1);
        EXPECT_EQ(std::vector<entry_t>(reader.table().begin(), reader.table().end()), kTable);
    }
}

// A second reader of the same mappings (another plug-in) whose first lookup comes while the first
// reader is still filling the table waits for that fill: it never attaches to the table half made.
TEST_F(FirstLookup, ASecondReaderWaitsForTheFirstOnesFill)
{
    kestrova::testing::StandInMappings mappings;
    const kestrova::testing::FillRace race = kestrova::testing::RaceAFill(mappings, kGameVersion, LibraryBytes(), kTable);

    ASSERT_EQ(race.stall, nullptr) << race.stall;
    EXPECT_FALSE(race.attachedDuringFill) << "the second reader attached to the table while it was being filled";
    EXPECT_EQ(race.wrongLookups, 0);
    EXPECT_EQ(mappings.creates, 1);
    EXPECT_EQ(mappings.fillLocks, 2);
    EXPECT_EQ(mappings.Entries(kMappingName), kTable);
}

}  // namespace
