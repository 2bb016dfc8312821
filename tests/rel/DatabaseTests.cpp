// Loading address library files into the shared mapping, each test with a reader and a game
// version of its own so that its mapping is its own; and the reader on stand-in mappings, where a
// test stages what another plug-in does in the same instant.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AddressLibraryWriter.h"
#include "REL/IDDatabase.h"
#include "RelTestSupport.h"
#include "StandInMappings.h"
#include "MappingTestSupport.h"

namespace {

using REL::AddressLibrary;
using REL::IDDatabase;
using REL::Version;
using REL::database::entry_t;
namespace messages = REL::database::messages;
namespace writer = testbed::addresslib;
using kestrova::testing::FatalWith;

using Bytes = std::vector<std::uint8_t>;

MATCHER_P2(Entry, id, offset, "")
{
    return arg.id == static_cast<std::uint64_t>(id) && arg.offset == static_cast<std::uint64_t>(offset);
}

class AddressLibraryLoad : public kestrova::testing::WorkingDirectoryTest {
protected:
    // A version of the test's own: 7.51.<n>.0.
    static Version VersionFor(std::uint16_t a_case) { return Version(7, 51, a_case, 0); }

    static writer::LibraryHeader HeaderFor(const Version& a_version)
    {
        writer::LibraryHeader header;
        header.version = {a_version.major(), a_version.minor(), a_version.patch(), a_version.build()};
        return header;
    }

    std::wstring Put(const Bytes& a_bytes)
    {
        const auto path = Directory() / "versionlib.bin";
        writer::Save(a_bytes, path);
        return path.wstring();
    }

    std::string PathText() const { return kestrova::testing::Utf8(Directory() / "versionlib.bin"); }

    AddressLibrary library;
};

TEST_F(AddressLibraryLoad, CreatesTheNamedMappingSorted)
{
    const Version version = VersionFor(1);
    const auto bytes = writer::WriteAddressLibrary(HeaderFor(version), {{300, 0x3000}, {100, 0x1000}, {200, 0x2008}},
                                                     writer::CyclingPolicy());
    ASSERT_TRUE(library.load_file(Put(bytes), version));

    EXPECT_EQ(library.platform(), AddressLibrary::kPlatformMicrosoftStore);
    EXPECT_THAT(library.table(), ::testing::ElementsAre(Entry(100, 0x1000), Entry(200, 0x2008), Entry(300, 0x3000)));
    // Another plug-in sees the same table under the same name.
    EXPECT_THAT(kestrova::testing::MappingContent("CommonLibSF-Offsets-v2-7-51-1-0-1", 3),
                ::testing::ElementsAre(Entry(100, 0x1000), Entry(200, 0x2008), Entry(300, 0x3000)));
}

TEST_F(AddressLibraryLoad, AttachesToAnExistingMappingWithoutReadingRecords)
{
    const Version version = VersionFor(2);
    // Another plug-in decoded this version already.
    const std::wstring name = L"CommonLibSF-Offsets-v2-7-51-2-0-1";
    HANDLE other = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 32, name.c_str());
    ASSERT_NE(other, nullptr);
    auto* shared = static_cast<entry_t*>(::MapViewOfFile(other, FILE_MAP_WRITE, 0, 0, 32));
    ASSERT_NE(shared, nullptr);
    shared[0] = {5, 0x50};
    shared[1] = {6, 0x60};

    // The file promises two records and holds none: reading them would be fatal.
    writer::LibraryHeader header = HeaderFor(version);
    header.addressCount = 2;
    ASSERT_TRUE(library.load_file(Put(writer::AddressLibraryWriter(header).Bytes()), version));
    EXPECT_THAT(library.table(), ::testing::ElementsAre(Entry(5, 0x50), Entry(6, 0x60)));

    ::UnmapViewOfFile(shared);
    ::CloseHandle(other);
}

TEST_F(AddressLibraryLoad, ALaterLoadReplacesTheHeldMapping)
{
    const Version first = VersionFor(3);
    const Version second = VersionFor(4);
    ASSERT_TRUE(library.load_file(Put(writer::WriteAddressLibrary(HeaderFor(first), {{1, 0x10}})), first));
    ASSERT_TRUE(library.load_file(Put(writer::WriteAddressLibrary(HeaderFor(second), {{2, 0x20}})), second));
    EXPECT_THAT(library.table(), ::testing::ElementsAre(Entry(2, 0x20)));
    // The first mapping was released, and with no other holder it is gone.
    EXPECT_FALSE(kestrova::testing::MappingExists("CommonLibSF-Offsets-v2-7-51-3-0-1"));
}

TEST(AddressLibraryMapping, NameCarriesVersionAndPlatform)
{
    EXPECT_EQ(IDDatabase::mapping_name(Version(1, 9, 67, 0), IDDatabase::kPlatformSteam),
              "CommonLibSF-Offsets-v2-1-9-67-0-0");
    EXPECT_EQ(IDDatabase::mapping_name(Version(1, 9, 67, 0), IDDatabase::kPlatformMicrosoftStore),
              "CommonLibSF-Offsets-v2-1-9-67-0-1");
}

TEST_F(AddressLibraryLoad, EveryFailureIsFatalWithItsMessage)
{
    const Version version = VersionFor(5);
    const REL::database::source_info source{PathText(), version, "Microsoft Store"};
    const Bytes valid = [&] {
        writer::AddressLibraryWriter file(HeaderFor(version));
        file.Add({10, 0x1000}, writer::Encoding{0, 0, false});
        file.Add({11, 0x1008}, writer::Encoding{1, 1, true});
        return file.Bytes();
    }();
    const auto withHeader = [&](const std::function<void(writer::LibraryHeader&)>& change, const Bytes& records,
                                 std::uint32_t count) {
        writer::LibraryHeader header = HeaderFor(version);
        change(header);
        header.addressCount = count;
        writer::AddressLibraryWriter file(header);
        file.AddRaw(records);
        return file.Bytes();
    };
    const auto same = [](writer::LibraryHeader&) {};

    const struct {
        const char* name;
        Bytes bytes;
        std::string message;
    } cases[] = {
        {"header cut short", Bytes(valid.begin(), valid.begin() + 10), messages::truncated(source)},
        {"record cut short", Bytes(valid.begin(), valid.end() - 1), messages::truncated(source)},
        {"format 1", withHeader([](auto& h) { h.format = 1; }, {}, 0), messages::unsupported_format(1)},
        {"format 3", withHeader([](auto& h) { h.format = 3; }, {}, 0), messages::unsupported_format(3)},
        {"version mismatch", withHeader([](auto& h) { h.version[3] = 9; }, {}, 1),
         "Address library version mismatch.\nRead-in: 7.51.5.9"},
        {"unhandled type", withHeader(same, {0x11, 0x0F, 0, 0}, 2), "unhandled type"},
        {"address count 0", withHeader(same, {}, 0), "failed to create shared mapping"},
        // Counts the file cannot hold are a file cut short, not a mapping the system refuses.
        {"address count 0xFFFFFFFF", withHeader(same, {0x11, 0x11}, 0xFFFFFFFF), messages::truncated(source)},
        {"address count 200 million", withHeader(same, {0x11, 0x11}, 200'000'000), messages::truncated(source)},
        {"pointer size 0 with a scaled record", withHeader([](auto& h) { h.pointerSize = 0; }, {0x11, 0x91}, 2),
         std::string(messages::zero_pointer_size)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::wstring path = Put(test.bytes);
        EXPECT_EXIT(library.load_file(path, version), ::testing::ExitedWithCode(1), FatalWith(test.message));
    }
}

TEST_F(AddressLibraryLoad, UnopenableFileIsFatal)
{
    // Something exists at the path, but it is no file.
    std::filesystem::create_directory(Directory() / "versionlib.bin");
    const std::wstring path = (Directory() / "versionlib.bin").wstring();
    EXPECT_EXIT(library.load_file(path, VersionFor(6)), ::testing::ExitedWithCode(1),
                FatalWith("failed to open address library file"));
}

// The reader on stand-in mappings: what it asks of the system, and what another plug-in did.
class StandInLoad : public AddressLibraryLoad {
protected:
    static std::wstring NameFor(const Version& a_version)
    {
        const std::string name = AddressLibrary::mapping_name(a_version, AddressLibrary::kPlatformMicrosoftStore);
        return std::wstring(name.begin(), name.end());
    }
};

// Says on standard error whenever a mapping is asked for, so a death test can see that none was.
class TellingMappings final : public REL::MappingSystem {
public:
    void* open(const std::wstring& a_name) noexcept override { return m_inner.open(a_name); }
    void* create(const std::wstring& a_name, std::uint64_t a_size, bool& a_existed) noexcept override
    {
        std::fprintf(stderr, "a mapping of %llu bytes was asked for\n", static_cast<unsigned long long>(a_size));
        return m_inner.create(a_name, a_size, a_existed);
    }
    void* map(void* a_mapping, std::uint64_t a_size) noexcept override { return m_inner.map(a_mapping, a_size); }
    void unmap(void* a_view) noexcept override { m_inner.unmap(a_view); }
    void close(void* a_mapping) noexcept override { m_inner.close(a_mapping); }
    void* lock_fill(const std::wstring& a_name) noexcept override { return m_inner.lock_fill(a_name); }
    void unlock_fill(void* a_token) noexcept override { m_inner.unlock_fill(a_token); }

private:
    kestrova::testing::StandInMappings m_inner;
};

// A count checked against the file's size before any mapping is made: 0xFFFFFFFF asked for 64 GB
// and ended in "failed to create shared mapping"; 200 million asked for 3.2 GB before the short
// file was noticed.
TEST_F(StandInLoad, ACountTheFileCannotHoldMakesNoMapping)
{
    const Version version = VersionFor(20);
    const REL::database::source_info source{PathText(), version, "Microsoft Store"};
    for (const std::uint32_t count : {0xFFFFFFFFu, 200'000'000u, 3u}) {
        SCOPED_TRACE(count);
        writer::LibraryHeader header = HeaderFor(version);
        header.addressCount = count;
        writer::AddressLibraryWriter file(header);
        file.AddRaw(Bytes{0x11, 0x11});  // two one-byte records
        const std::wstring path = Put(file.Bytes());
        EXPECT_EXIT(
            {
                TellingMappings mappings;
                AddressLibrary reader(mappings);
                reader.load_file(path, version);
            },
            ::testing::ExitedWithCode(1),
            ::testing::AllOf(FatalWith(messages::truncated(source)), ::testing::Not(::testing::HasSubstr("was asked for"))));
    }
}

// The mapping another plug-in made between the second open and the create (the system answers
// "already exists") is that plug-in's: attached to, never decoded into. Before, the file's
// records were decoded and sorted over the table the other plug-in was filling.
TEST_F(StandInLoad, AMappingMadeMeanwhileIsAttachedToNotFilled)
{
    const Version version = VersionFor(21);
    kestrova::testing::StandInMappings mappings;
    const std::vector<entry_t> theirs{{5, 0x50}, {6, 0x60}};
    mappings.MadeMeanwhile(NameFor(version), theirs);

    AddressLibrary reader(mappings);
    ASSERT_TRUE(reader.load_file(Put(writer::WriteAddressLibrary(HeaderFor(version), {{1, 0x10}, {2, 0x20}})), version));
    EXPECT_EQ(mappings.creates, 1);
    EXPECT_THAT(reader.table(), ::testing::ElementsAre(Entry(5, 0x50), Entry(6, 0x60)));
    EXPECT_EQ(mappings.Entries(NameFor(version)), theirs);
}

// The same file with no other plug-in: created, filled and sorted, under the fill lock.
TEST_F(StandInLoad, AMappingOfItsOwnIsFilled)
{
    const Version version = VersionFor(22);
    kestrova::testing::StandInMappings mappings;
    AddressLibrary reader(mappings);
    ASSERT_TRUE(reader.load_file(Put(writer::WriteAddressLibrary(HeaderFor(version), {{2, 0x20}, {1, 0x10}})), version));
    EXPECT_EQ(mappings.creates, 1);
    EXPECT_EQ(mappings.fillLocks, 1);
    EXPECT_THAT(reader.table(), ::testing::ElementsAre(Entry(1, 0x10), Entry(2, 0x20)));
    EXPECT_THAT(mappings.Entries(NameFor(version)), ::testing::ElementsAre(Entry(1, 0x10), Entry(2, 0x20)));
}

}  // namespace
