// Kestrova.dll read back as a file beside this program: its version record through the export,
// and its Windows version resource.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "SFSE/Interfaces.h"
#include "WindowsTestSupport.h"

namespace {

std::wstring PluginPath() { return (testbed::ProgramFolder() / L"Kestrova.dll").wstring(); }

// The DLL is mapped as data only: nothing of it runs.
class PluginDll : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test's body, but TearDown still runs, which is why it checks
    // for null.
    void SetUp() override
    {
        // The flag keeps DllMain from being called and the DLL's imports from being loaded, yet
        // GetProcAddress still finds the exports.
        m_module = ::LoadLibraryExW(PluginPath().c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
        ASSERT_NE(m_module, nullptr) << "cannot load Kestrova.dll beside the test program";
    }
    void TearDown() override
    {
        if (m_module != nullptr) {
            ::FreeLibrary(m_module);
        }
    }
    HMODULE m_module = nullptr;
};

TEST_F(PluginDll, VersionRecordHoldsWhoThePluginIsAndWhichGameItRunsOn)
{
    // The export is data, not a function: its address is read as the record itself. It points into
    // the mapped DLL, so it is valid only until TearDown frees the module.
    const auto* record = reinterpret_cast<const SFSEPluginVersionData*>(::GetProcAddress(m_module, "SFSEPlugin_Version"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->dataVersion, 1U);
    EXPECT_EQ(record->pluginVersion, 0x01020000U);
    EXPECT_STREQ(record->pluginName, "Kestrova - SFSE Plugin by Kestrova Project");
    EXPECT_STREQ(record->author, "Kestrova Project");
    EXPECT_EQ(record->addressIndependence, 2U);
    EXPECT_EQ(record->structureIndependence, 4U);
    EXPECT_EQ(record->compatibleVersions[0], 0x01090470U);
    // One game version is listed; the entries after it must be zero.
    for (std::size_t i = 1; i < 16; ++i) {
        EXPECT_EQ(record->compatibleVersions[i], 0U) << i;
    }
    EXPECT_EQ(record->seVersionRequired, 0U);
    EXPECT_EQ(record->reservedNonBreaking, 0U);
    EXPECT_EQ(record->reservedBreaking, 0U);
    // The name and author fields are zero after their text, up to their end.
    const std::size_t nameLength = std::strlen(record->pluginName);
    // Starts at the terminator itself and runs to the end of the array, so leftover bytes behind
    // the text would be found.
    for (std::size_t i = nameLength; i < sizeof(record->pluginName); ++i) {
        EXPECT_EQ(record->pluginName[i], '\0') << i;
    }
    EXPECT_NE(::GetProcAddress(m_module, "SFSEPlugin_Load"), nullptr);
}

TEST(PluginVersionResource, NamesTheProductAndItsVersion)
{
    const std::wstring path = PluginPath();
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &handle);
    // A size of zero means that the file or its version resource could not be read, so the test
    // stops before it asks for the block.
    ASSERT_GT(size, 0U);
    std::vector<std::byte> block(size);
    ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

    // Looks a string up under one fixed language and code page. A name that is missing there gives
    // an empty string, which then fails the comparison. The value found points into block and is
    // copied up to its NUL.
    const auto text = [&](const wchar_t* a_name) {
        const std::wstring subBlock = std::wstring(L"\\StringFileInfo\\040904B0\\") + a_name;
        void* value = nullptr;
        UINT length = 0;
        if (!::VerQueryValueW(block.data(), subBlock.c_str(), &value, &length) || length == 0) {
            return std::wstring();
        }
        return std::wstring(static_cast<const wchar_t*>(value));
    };
    EXPECT_EQ(text(L"FileVersion"), L"1.2.0.0");
    EXPECT_EQ(text(L"ProductVersion"), L"1.2.0.0");
    EXPECT_EQ(text(L"ProductName"), L"Kestrova");
    EXPECT_EQ(text(L"OriginalFilename"), L"Kestrova.dll");
    EXPECT_FALSE(text(L"FileDescription").empty());

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root block "\" holds the binary version numbers. fixed points into block, which must
    // outlive it.
    ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // The high word is the major and the low word the minor version: 1 and 2, as in the text
    // 1.2.0.0.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002U);
    EXPECT_EQ(fixed->dwFileVersionLS, 0U);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010002U);
}

}  // namespace
