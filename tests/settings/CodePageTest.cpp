// INI values as the ANSI profile functions give them, whatever the file's encoding, on the code page
// this run was started on. ctest starts the program once per code page, each time under the Wine
// locale that selects it (LC_ALL), and names the code page with --code-page=N: a run that finds
// another one fails rather than test the wrong thing.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "settings/Settings.h"

namespace kestrova::testing {
namespace {

namespace fs = std::filesystem;

// The code pages the runs are started on: a letter of each that takes the code page's widest form
// (one byte, or two in a double-byte page), and whether every byte is a character of its own.
struct CodePage {
    unsigned number;
    const wchar_t* letter;
    bool singleByte;
};
const CodePage kCodePages[] = {
    {1252, L"\u00E9", true},  // é, Western
    {1251, L"\u0416", true},  // Ж, Cyrillic
    {936, L"\u6E38", false},  // 游, Simplified Chinese
};
const CodePage* g_codePage = nullptr;

// Values in several scripts: what the code page holds reads as its bytes, the rest as its default
// character.
struct Sample {
    const char* key;
    const wchar_t* value;
};
const Sample kSamples[] = {
    {"sAscii", L"KestrovaReceiverScript"},
    {"sWestern", L"Caf\u00E9 \u00E4"},                         // Café ä
    {"sCyrillic", L"\u0422\u043E\u043F\u043B\u0438\u0432\u043E"},  // Топливо
    {"sChinese", L"\u6E38\u620F"},                              // 游戏
};

// A folder named in scripts that none of the code pages holds whole: Cyrillic, Chinese, Georgian.
const char* const kFolderInAnyScript =
    "\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0 \xE6\xB8\xB8\xE6\x88\x8F \xE1\x83\x97\xE1\x83\x90\xE1\x83\x9B";

std::string Converted(UINT a_codePage, std::wstring_view a_text)
{
    const int units = static_cast<int>(a_text.size());
    const int size = ::WideCharToMultiByte(a_codePage, 0, a_text.data(), units, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(a_codePage, 0, a_text.data(), units, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

std::string InCodePage(std::wstring_view a_text)
{
    return Converted(CP_ACP, a_text);
}

std::string Utf8(std::wstring_view a_text)
{
    return Converted(CP_UTF8, a_text);
}

enum class Encoding { kAnsi, kUtf8, kUtf8Bom, kUtf16 };

struct FileKind {
    const char* name;
    Encoding encoding;
};
const FileKind kFileKinds[] = {
    {"ANSI", Encoding::kAnsi},
    {"UTF-8", Encoding::kUtf8},
    {"UTF-8 with a byte-order mark", Encoding::kUtf8Bom},
    {"UTF-16", Encoding::kUtf16},
};

std::string Encoded(Encoding a_encoding, std::wstring_view a_text)
{
    switch (a_encoding) {
    case Encoding::kAnsi:
        return InCodePage(a_text);
    case Encoding::kUtf8:
        return Utf8(a_text);
    case Encoding::kUtf8Bom:
        return "\xEF\xBB\xBF" + Utf8(a_text);
    case Encoding::kUtf16: {
        std::string bytes = "\xFF\xFE";
        for (const wchar_t unit : a_text) {
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>((unit >> 8) & 0xFF);
        }
        return bytes;
    }
    }
    return {};
}

// What the value is in the file's own bytes: an ANSI file holds the code page's bytes; a UTF-8
// file without a byte-order mark is read as ANSI, so on a single-byte page its UTF-8 bytes come
// back as they are; a file with a mark is decoded, and its text comes in the code page.
std::string ExpectedValue(Encoding a_encoding, std::wstring_view a_value)
{
    return a_encoding == Encoding::kUtf8 ? Utf8(a_value) : InCodePage(a_value);
}

std::string AnsiRead(const std::string& a_path, const char* a_section, const char* a_key)
{
    char buffer[255] = {};
    ::GetPrivateProfileStringA(a_section, a_key, "", buffer, sizeof buffer, a_path.c_str());
    return buffer;
}

class CodePageTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(g_codePage, nullptr); }

    const ScratchFolder m_folder{ScratchFolder::Mode::kEnter};
};

TEST_F(CodePageTest, ValuesAreWhatTheAnsiFunctionsGiveForEveryEncoding)
{
    std::wstring text = L"[Papyrus]\r\n";
    for (const Sample& sample : kSamples) {
        text += std::wstring(sample.key, sample.key + std::strlen(sample.key)) + L"=" + sample.value + L"\r\n";
    }
    const fs::path anyScript = m_folder.Path() / fs::u8path(kFolderInAnyScript);
    fs::create_directories(anyScript);
    // The ANSI functions cannot name that folder on this code page.
    BOOL lost = FALSE;
    const std::wstring anyScriptName = anyScript.filename().wstring();
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, anyScriptName.c_str(), -1, nullptr, 0, nullptr, &lost);
    ASSERT_TRUE(lost);

    for (const FileKind& kind : kFileKinds) {
        SCOPED_TRACE(kind.name);
        WriteFile(m_folder.Path() / "Sample.ini", Encoded(kind.encoding, text));
        WriteFile(anyScript / "Sample.ini", Encoded(kind.encoding, text));
        for (const Sample& sample : kSamples) {
            SCOPED_TRACE(sample.key);
            const std::string ansi = AnsiRead(".\\Sample.ini", "Papyrus", sample.key);
            if (kind.encoding != Encoding::kUtf8 || g_codePage->singleByte) {
                EXPECT_EQ(ansi, ExpectedValue(kind.encoding, sample.value));
            }
            EXPECT_EQ(kestrova::ReadIniString("Sample", "Papyrus", sample.key, ".\\"), ansi);
            EXPECT_EQ(kestrova::ReadIniString("Sample", "Papyrus", sample.key,
                                              std::string(kFolderInAnyScript) + "\\"),
                      ansi);
        }
    }
}

// The cut counts the code page's bytes and keeps whole characters: "x" and then letters of the
// page's widest form, more than fit.
TEST_F(CodePageTest, TheCutKeeps254BytesOfWholeCharacters)
{
    const std::string letter = InCodePage(g_codePage->letter);
    ASSERT_EQ(letter.size(), g_codePage->singleByte ? 1U : 2U);
    std::wstring value = L"x";
    for (int i = 0; i < 300; ++i) {
        value += g_codePage->letter;
    }
    std::string expected = "x";
    while (expected.size() + letter.size() <= 254) {
        expected += letter;
    }
    for (const FileKind& kind : kFileKinds) {
        if (kind.encoding == Encoding::kUtf8) {
            continue;  // its bytes are not the page's letters
        }
        SCOPED_TRACE(kind.name);
        WriteFile(m_folder.Path() / "LongValue.ini", Encoded(kind.encoding, L"[Papyrus]\r\nsScriptName=" + value + L"\r\n"));
        EXPECT_EQ(kestrova::ReadIniString("LongValue", "Papyrus", "sScriptName", ".\\"), expected);
    }
}

// A write takes the code page's bytes, the file holds them, and the read-back confirms them.
TEST_F(CodePageTest, AWriteWritesTheCodePagesBytes)
{
    const std::string value = "x" + InCodePage(g_codePage->letter) + InCodePage(g_codePage->letter);
    const std::string folderInAnyScript = std::string(kFolderInAnyScript) + "\\";
    fs::create_directories(m_folder.Path() / fs::u8path(kFolderInAnyScript));
    for (const std::string& folder : {std::string(".\\"), folderInAnyScript}) {
        SCOPED_TRACE(folder);
        EXPECT_TRUE(kestrova::WriteIniString("Written", "Papyrus", "sScriptName", value, folder));
        const std::string file = ReadFile(m_folder.Path() / fs::u8path(folder) / "Written.ini");
        EXPECT_NE(file.find("sScriptName=" + value + "\r\n"), std::string::npos) << file;
    }
    EXPECT_EQ(AnsiRead(".\\Written.ini", "Papyrus", "sScriptName"), value);
    if (!g_codePage->singleByte) {
        // A lead byte without its trail byte is no text of the page: nothing is written.
        EXPECT_FALSE(kestrova::WriteIniString("Broken", "Papyrus", "sScriptName", "x" + value.substr(0, 2), ".\\"));
        EXPECT_FALSE(fs::exists(m_folder.Path() / "Broken.ini"));
    }
}

}  // namespace
}  // namespace kestrova::testing

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    constexpr std::string_view kOption = "--code-page=";
    unsigned asked = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.substr(0, kOption.size()) == kOption) {
            asked = static_cast<unsigned>(std::strtoul(argv[i] + kOption.size(), nullptr, 10));
        }
    }
    for (const kestrova::testing::CodePage& page : kestrova::testing::kCodePages) {
        if (page.number == asked) {
            kestrova::testing::g_codePage = &page;
        }
    }
    if (kestrova::testing::g_codePage == nullptr || ::GetACP() != asked) {
        std::fprintf(stderr, "asked for the code page %u with --code-page=N, one of 1252, 1251, 936; runs on %u\n",
                     asked, ::GetACP());
        return 1;
    }
    return RUN_ALL_TESTS();
}
