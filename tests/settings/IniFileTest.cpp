// The INI file functions: on real files through the Windows profile functions, in a folder of
// the test's own, and against a stand-in for those calls where what must not happen is a call.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "settings/Settings.h"
#include "settings/detail/ProfileSystem.h"

namespace kestrova::testing {
namespace {

namespace fs = std::filesystem;

// Every test gets an empty folder "ini\" below the process's own folder, passed with its
// separator as the folder argument.
class IniFileTest : public ReadoutTest {
protected:
    void SetUp() override
    {
        ReadoutTest::SetUp();
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
        ReadoutTest::TearDown();
    }

    const fs::path m_folder = fs::current_path() / "ini";
    const std::string m_folderArg = "ini\\";
};

TEST_F(IniFileTest, ExistenceOfFilesAndFolders)
{
    WriteFile(m_folder / "Present.ini", "[A]\nk=v\n");
    WriteFile(m_folder / "abcd.ini", "[A]\nk=v\n");
    fs::create_directories(m_folder / "AFolder.ini");

    struct Case {
        std::string name;
        std::string folder;
        bool expected;
    };
    const Case cases[] = {
        {"Present", m_folderArg, true},
        {"Missing", m_folderArg, false},
        {"AFolder", m_folderArg, true},       // a folder of that name counts as present
        {"abcd", m_folderArg, false},         // 4 characters: refused
        {"Present", "nowhere\\", false},     // the folder does not exist
        {"Present", "", false},              // the default folder holds no such file
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kestrova::IniFileExists(c.name, c.folder), c.expected) << c.folder << c.name;
    }
}

TEST_F(IniFileTest, EmptyFolderStandsForThePluginFolder)
{
    EXPECT_FALSE(kestrova::IniFileExists("Kestrova", ""));
    WriteFile(SettingsFilePath(), "[Papyrus]\nsScriptName=FromPluginFolder\n");
    EXPECT_TRUE(kestrova::IniFileExists("Kestrova", ""));
    EXPECT_EQ(kestrova::ReadIniString("Kestrova", "Papyrus", "sScriptName", ""), "FromPluginFolder");
}

TEST_F(IniFileTest, ReadsValuesAndEmptyTextForAnythingMissing)
{
    const std::string longValue(300, 'x');
    WriteFile(m_folder / "Sample.ini",
              "[Papyrus]\nsScriptName=MyScript\nsEmpty=\n[Events]\nbOnCancel=0\nsLong=" + longValue +
                  "\n");
    WriteFile(m_folder / "abcd.ini", "[Papyrus]\nsScriptName=MyScript\n");

    struct Case {
        std::string name, section, key;
        std::string expected;
    };
    const Case cases[] = {
        {"Sample", "Papyrus", "sScriptName", "MyScript"},
        {"Sample", "Events", "bOnCancel", "0"},
        {"Sample", "Events", "sLong", std::string(254, 'x')},  // cut to 254 characters
        {"Sample", "Papyrus", "sEmpty", ""},
        {"Sample", "Papyrus", "bOnCancel", ""},                // key in another section
        {"Sample", "Missing", "sScriptName", ""},
        {"Missing", "Papyrus", "sScriptName", ""},
        {"abcd", "Papyrus", "sScriptName", ""},                // name too short
        {"Sample", "", "sScriptName", ""},
        {"Sample", "Papyrus", "", ""},
        {"Sample", std::string("Papyrus\0x", 9), "sScriptName", ""},  // would name another section
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kestrova::ReadIniString(c.name, c.section, c.key, m_folderArg), c.expected)
            << c.name << " [" << c.section << "] " << c.key;
    }
    EXPECT_EQ(m_log.Lines(), std::vector<LogLine>{});
}

TEST_F(IniFileTest, WriteCreatesTheFileAndConfirmsByReadingBack)
{
    EXPECT_TRUE(kestrova::WriteIniString("Created", "Papyrus", "sScriptName", "KestrovaReceiverScript",
                                         m_folderArg));
    EXPECT_TRUE(kestrova::WriteIniString("Created", "Events", "bOnCancel", "1", m_folderArg));
    EXPECT_EQ(kestrova::ReadIniString("Created", "Papyrus", "sScriptName", m_folderArg),
              "KestrovaReceiverScript");
    EXPECT_EQ(kestrova::ReadIniString("Created", "Events", "bOnCancel", m_folderArg), "1");
}

TEST_F(IniFileTest, WriteReplacesOneValueAndLeavesTheRest)
{
    WriteFile(m_folder / "Keeper.ini", "[Papyrus]\nsScriptName=Old\nsOther=Other\n[Mine]\nkey=mine\n");
    EXPECT_TRUE(kestrova::WriteIniString("Keeper", "Papyrus", "sScriptName", "New", m_folderArg));
    EXPECT_EQ(kestrova::ReadIniString("Keeper", "Papyrus", "sScriptName", m_folderArg), "New");
    EXPECT_EQ(kestrova::ReadIniString("Keeper", "Papyrus", "sOther", m_folderArg), "Other");
    EXPECT_EQ(kestrova::ReadIniString("Keeper", "Mine", "key", m_folderArg), "mine");
}

TEST_F(IniFileTest, RefusedWritesLeaveTheDiskAlone)
{
    const std::string before = "[Papyrus]\nsScriptName=Old\n";
    WriteFile(m_folder / "Guarded.ini", before);

    struct Case {
        std::string name, section, key, value;
    };
    const Case cases[] = {
        {"Guarded", "", "sScriptName", "v"},
        {"Guarded", "Papyrus", "", "v"},
        {"Guarded", "Papyrus", "sScriptName", ""},
        {"abcd", "Papyrus", "sScriptName", "v"},
        {"Guarded", "Papyrus", "sScriptName", "v\r\n[Events]\r\nbOnCancel=0"},  // would add lines
        {"Guarded", "Papyrus\n", "sScriptName", "v"},
        {"Guarded", "Papyrus", "sScript\nName", "v"},
        {"Guarded", "Papyrus", "sScriptName=x", "v"},  // would write another key
        {"Guarded", "Papyrus", "sScriptName", std::string("v\0w", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(kestrova::WriteIniString(c.name, c.section, c.key, c.value, m_folderArg))
            << c.name << " [" << c.section << "] " << c.key << " = " << c.value;
    }
    EXPECT_EQ(ReadFile(m_folder / "Guarded.ini"), before);
    EXPECT_FALSE(fs::exists(m_folder / "abcd.ini"));
}

// Paths are UTF-8 and reach the system through its wide calls: a folder named in Cyrillic and
// Chinese, outside the English code page, is found, written and read. (Values in the code page's
// bytes, in such a folder too: CodePageTest.cpp.)
TEST_F(IniFileTest, FoldersInAnyScriptAreNamedExactly)
{
    const std::string folderName = "\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0 \xE6\xB8\xB8\xE6\x88\x8F";  // "Игра 游戏"
    const fs::path folder = m_folder / fs::u8path(folderName);
    fs::create_directories(folder);
    const std::string folderArg = m_folderArg + folderName + "\\";

    EXPECT_FALSE(kestrova::IniFileExists("Scripts", folderArg));
    EXPECT_TRUE(kestrova::WriteIniString("Scripts", "Papyrus", "sScriptName", "FoundThere", folderArg));
    EXPECT_TRUE(fs::exists(folder / "Scripts.ini"));
    EXPECT_TRUE(kestrova::IniFileExists("Scripts", folderArg));
    EXPECT_EQ(kestrova::ReadIniString("Scripts", "Papyrus", "sScriptName", folderArg), "FoundThere");
}

TEST_F(IniFileTest, WriteIntoAMissingFolderFailsWithoutALine)
{
    EXPECT_FALSE(kestrova::WriteIniString("Nowhere", "Papyrus", "sScriptName", "v", "missing\\"));
    EXPECT_FALSE(fs::exists("missing"));
    EXPECT_EQ(m_log.Lines(), std::vector<LogLine>{});
}

TEST_F(IniFileTest, WriteOfAValueTooLongToReadBackIsNotConfirmed)
{
    EXPECT_FALSE(kestrova::WriteIniString("Long", "Papyrus", "sScriptName", std::string(300, 'y'),
                                          m_folderArg));
}

// --- the calls made, through a stand-in for the system ---------------------------------------

struct Call {
    std::string what;  // "exists", "get", "write"
    std::string section, key, defaultOrValue, path;
    std::uint32_t size = 0;
};

// The profile functions standing in for the system's: every call is recorded, the file exists as
// the test says, and a read copies out what the test stored (or the default when nothing is).
class StandIn final : public kestrova::detail::ProfileSystem {
public:
    bool PathExists(const char* a_path) noexcept override
    {
        calls.push_back({"exists", "", "", "", a_path});
        return exists;
    }
    void GetString(const char* a_section, const char* a_key, const char* a_default, char* a_buffer,
                   std::uint32_t a_size, const char* a_path) noexcept override
    {
        calls.push_back({"get", a_section, a_key, a_default, a_path, a_size});
        const std::string& text = stored.empty() ? std::string(a_default) : stored;
        const std::size_t n = std::min<std::size_t>(text.size(), a_size - 1);
        text.copy(a_buffer, n);
        a_buffer[n] = '\0';
    }
    void WriteString(const char* a_section, const char* a_key, const char* a_value,
                     const char* a_path) noexcept override
    {
        calls.push_back({"write", a_section, a_key, a_value, a_path});
    }

    // Back to a file that exists, nothing stored and no call made.
    void Reset()
    {
        calls.clear();
        exists = true;
        stored.clear();
    }

    std::vector<Call> calls;
    bool exists = true;
    std::string stored;  // what a read copies out
};

class IniCallsTest : public ::testing::Test {
protected:
    StandIn m_system;
};

TEST_F(IniCallsTest, RefusedArgumentsMakeNoCall)
{
    using namespace kestrova::detail;
    EXPECT_FALSE(IniFileExists(m_system, "abcd", ""));
    EXPECT_FALSE(IniFileExists(m_system, "", ""));
    EXPECT_EQ(ReadIniString(m_system, "abcd", "S", "k", ""), "");
    EXPECT_EQ(ReadIniString(m_system, "Kestrova", "", "k", ""), "");
    EXPECT_EQ(ReadIniString(m_system, "Kestrova", "S", "", ""), "");
    EXPECT_FALSE(WriteIniString(m_system, "abcd", "S", "k", "v", ""));
    EXPECT_FALSE(WriteIniString(m_system, "Kestrova", "S", "k", "", ""));
    // A path that would not fit the 255-byte buffer is refused rather than cut to another file.
    const std::string deepFolder(250, 'f');
    EXPECT_FALSE(IniFileExists(m_system, "Kestrova", deepFolder + "\\"));
    EXPECT_EQ(ReadIniString(m_system, "Kestrova", "S", "k", deepFolder + "\\"), "");
    EXPECT_FALSE(WriteIniString(m_system, "Kestrova", "S", "k", "v", deepFolder + "\\"));
    EXPECT_TRUE(m_system.calls.empty()) << m_system.calls.front().what;
}

TEST_F(IniCallsTest, ReadOfAMissingFileDoesNotAskTheProfileFunction)
{
    m_system.exists = false;
    EXPECT_EQ(kestrova::detail::ReadIniString(m_system, "Kestrova", "Papyrus", "sScriptName", ""), "");
    ASSERT_EQ(m_system.calls.size(), 1u);
    EXPECT_EQ(m_system.calls[0].what, "exists");
    EXPECT_EQ(m_system.calls[0].path, ".\\Data\\SFSE\\Plugins\\Kestrova.ini");
}

TEST_F(IniCallsTest, ReadAsksWithAnEmptyDefaultAndTheFullBuffer)
{
    m_system.stored = "Value";
    EXPECT_EQ(kestrova::detail::ReadIniString(m_system, "Kestrova", "Papyrus", "sScriptName", "my\\"),
              "Value");
    ASSERT_EQ(m_system.calls.size(), 2u);
    const Call& get = m_system.calls[1];
    EXPECT_EQ(get.what, "get");
    EXPECT_EQ(get.section, "Papyrus");
    EXPECT_EQ(get.key, "sScriptName");
    EXPECT_EQ(get.defaultOrValue, "");
    EXPECT_EQ(get.size, 255u);
    EXPECT_EQ(get.path, "my\\Kestrova.ini");
}

TEST_F(IniCallsTest, WriteReadsBackWithTheValueAsDefault)
{
    EXPECT_TRUE(kestrova::detail::WriteIniString(m_system, "Kestrova", "Events", "bOnCancel", "1", ""));
    ASSERT_EQ(m_system.calls.size(), 3u);
    EXPECT_EQ(m_system.calls[0].what, "write");
    EXPECT_EQ(m_system.calls[0].defaultOrValue, "1");
    EXPECT_EQ(m_system.calls[1].what, "exists");
    EXPECT_EQ(m_system.calls[2].what, "get");
    EXPECT_EQ(m_system.calls[2].defaultOrValue, "1");
    EXPECT_EQ(m_system.calls[2].size, 255u);

    // A value that reads back differently is not confirmed; letter case counts.
    m_system.Reset();
    m_system.stored = "ON";
    EXPECT_FALSE(kestrova::detail::WriteIniString(m_system, "Kestrova", "Events", "bOnCancel", "on", ""));

    // No file after the write: not confirmed, and nothing read back.
    m_system.Reset();
    m_system.exists = false;
    EXPECT_FALSE(kestrova::detail::WriteIniString(m_system, "Kestrova", "Events", "bOnCancel", "1", ""));
    EXPECT_EQ(m_system.calls.size(), 2u);
}

}  // namespace
}  // namespace kestrova::testing
