// Loading address library files into the shared mapping, each test with a game version of its
// own so that its mapping is its own.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AddressLibraryWriter.h"
#include "REL/IDDatabase.h"
#include "RelTestSupport.h"
#include "MappingTestSupport.h"

namespace {

using REL::IDDatabase;
using REL::Version;
using REL::database::entry_t;
namespace messages = REL::database::messages;
namespace writer = testbed::addresslib;
using rel_test::FatalWith;

using Bytes = std::vector<std::uint8_t>;

MATCHER_P2(Entry, id, offset, "")
{
    return arg.id == static_cast<std::uint64_t>(id) && arg.offset == static_cast<std::uint64_t>(offset);
}

class AddressLibraryLoad : public rel_test::WorkingDirectoryTest {
protected:
    // A version of the test's own: 7.51.<n>.0.
    static Version version_for(std::uint16_t a_case) { return Version(7, 51, a_case, 0); }

    static writer::LibraryHeader header_for(const Version& a_version)
    {
        writer::LibraryHeader header;
        header.version = {a_version.major(), a_version.minor(), a_version.patch(), a_version.build()};
        return header;
    }

    std::wstring put(const Bytes& a_bytes)
    {
        const auto path = directory() / "versionlib.bin";
        writer::save(a_bytes, path);
        return path.wstring();
    }

    std::string path_text() const { return (directory() / "versionlib.bin").string(); }
};

TEST_F(AddressLibraryLoad, CreatesTheNamedMappingSorted)
{
    const Version version = version_for(1);
    const auto bytes = writer::write_address_library(header_for(version), {{300, 0x3000}, {100, 0x1000}, {200, 0x2008}},
                                                     writer::cycling_policy());
    ASSERT_TRUE(IDDatabase::load_file(put(bytes), version));

    EXPECT_EQ(IDDatabase::platform(), IDDatabase::kPlatformMicrosoftStore);
    EXPECT_THAT(IDDatabase::table(), ::testing::ElementsAre(Entry(100, 0x1000), Entry(200, 0x2008), Entry(300, 0x3000)));
    // Another plug-in sees the same table under the same name.
    EXPECT_THAT(rel_test::mapping_content("CommonLibSF-Offsets-v2-7-51-1-0-1", 3),
                ::testing::ElementsAre(Entry(100, 0x1000), Entry(200, 0x2008), Entry(300, 0x3000)));
}

TEST_F(AddressLibraryLoad, AttachesToAnExistingMappingWithoutReadingRecords)
{
    const Version version = version_for(2);
    // Another plug-in decoded this version already.
    const std::wstring name = L"CommonLibSF-Offsets-v2-7-51-2-0-1";
    HANDLE other = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 32, name.c_str());
    ASSERT_NE(other, nullptr);
    auto* shared = static_cast<entry_t*>(::MapViewOfFile(other, FILE_MAP_WRITE, 0, 0, 32));
    ASSERT_NE(shared, nullptr);
    shared[0] = {5, 0x50};
    shared[1] = {6, 0x60};

    // The file promises two records and holds none: reading them would be fatal.
    writer::LibraryHeader header = header_for(version);
    header.address_count = 2;
    ASSERT_TRUE(IDDatabase::load_file(put(writer::AddressLibraryWriter(header).bytes()), version));
    EXPECT_THAT(IDDatabase::table(), ::testing::ElementsAre(Entry(5, 0x50), Entry(6, 0x60)));

    ::UnmapViewOfFile(shared);
    ::CloseHandle(other);
}

TEST_F(AddressLibraryLoad, ALaterLoadReplacesTheHeldMapping)
{
    const Version first = version_for(3);
    const Version second = version_for(4);
    ASSERT_TRUE(IDDatabase::load_file(put(writer::write_address_library(header_for(first), {{1, 0x10}})), first));
    ASSERT_TRUE(IDDatabase::load_file(put(writer::write_address_library(header_for(second), {{2, 0x20}})), second));
    EXPECT_THAT(IDDatabase::table(), ::testing::ElementsAre(Entry(2, 0x20)));
    // The first mapping was released, and with no other holder it is gone.
    EXPECT_FALSE(rel_test::mapping_exists("CommonLibSF-Offsets-v2-7-51-3-0-1"));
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
    const Version version = version_for(5);
    const REL::database::source_info source{path_text(), version, "Microsoft Store"};
    const Bytes valid = [&] {
        writer::AddressLibraryWriter file(header_for(version));
        file.add({10, 0x1000}, writer::Encoding{0, 0, false});
        file.add({11, 0x1008}, writer::Encoding{1, 1, true});
        return file.bytes();
    }();
    const auto with_header = [&](const std::function<void(writer::LibraryHeader&)>& change, const Bytes& records,
                                 std::uint32_t count) {
        writer::LibraryHeader header = header_for(version);
        change(header);
        header.address_count = count;
        writer::AddressLibraryWriter file(header);
        file.add_raw(records);
        return file.bytes();
    };
    const auto same = [](writer::LibraryHeader&) {};

    const struct {
        const char* name;
        Bytes bytes;
        std::string message;
    } cases[] = {
        {"header cut short", Bytes(valid.begin(), valid.begin() + 10), messages::truncated(source)},
        {"record cut short", Bytes(valid.begin(), valid.end() - 1), messages::truncated(source)},
        {"format 1", with_header([](auto& h) { h.format = 1; }, {}, 0), messages::unsupported_format(1)},
        {"format 3", with_header([](auto& h) { h.format = 3; }, {}, 0), messages::unsupported_format(3)},
        {"version mismatch", with_header([](auto& h) { h.version[3] = 9; }, {}, 1),
         "Address library version mismatch.\nRead-in: 7.51.5.9"},
        {"unhandled type", with_header(same, {0x11, 0x0F, 0, 0}, 2), "unhandled type"},
        {"address count 0", with_header(same, {}, 0), "failed to create shared mapping"},
        {"pointer size 0 with a scaled record", with_header([](auto& h) { h.pointer_size = 0; }, {0x11, 0x91}, 2),
         std::string(messages::zero_pointer_size)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::wstring path = put(test.bytes);
        EXPECT_EXIT(IDDatabase::load_file(path, version), ::testing::ExitedWithCode(1), FatalWith(test.message));
    }
}

TEST_F(AddressLibraryLoad, UnopenableFileIsFatal)
{
    // Something exists at the path, but it is no file.
    std::filesystem::create_directory(directory() / "versionlib.bin");
    const std::wstring path = (directory() / "versionlib.bin").wstring();
    EXPECT_EXIT(IDDatabase::load_file(path, version_for(6)), ::testing::ExitedWithCode(1),
                FatalWith("failed to open address library file"));
}

}  // namespace
