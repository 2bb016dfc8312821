// Watches a child process raise a real fatal report: the box it shows, how it ends, what it logs.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <regex>
#include <string>

#include <windows.h>

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "DiagTestSupport.h"
#include "TestFiles.h"
#include "WindowsTestSupport.h"

namespace {

constexpr const wchar_t* kChildName = L"kestrova_diag_fatal_child.exe";

std::filesystem::path ChildPath() { return testbed::ProgramFolder() / kChildName; }

std::filesystem::path ChildLogFile()
{
    wchar_t* documents = nullptr;
    EXPECT_EQ(::SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &documents), S_OK);
    std::filesystem::path path = std::filesystem::path(documents) / "My Games" / "Starfield" /
                                 "SFSE" / "Logs" / "KestrovaDiagFatalChild.log";
    ::CoTaskMemFree(documents);
    return path;
}

// A child process on a given desktop, ended at the latest when the test is done with it.
class Child : public testbed::ChildProcess {
public:
    Child(const std::wstring& a_arguments, const std::wstring& a_desktop)
        : ChildProcess(L"\"" + ChildPath().wstring() + L"\" " + a_arguments, a_desktop) {}
};

// The child's message box, once it is up and shown (its text is set before it is shown; polled
// for a while), or null.
HWND FindBox(const Child& a_child)
{
    for (int attempt = 0; attempt < 300; ++attempt) {
        if (HWND box = ::FindWindowW(L"#32770", kChildName); box != nullptr && ::IsWindowVisible(box)) {
            return box;
        }
        if (a_child.WaitForExit(0)) {
            return nullptr;  // ended without a box
        }
        ::Sleep(100);
    }
    return nullptr;
}

struct ReportCase {
    const char* name;
    const wchar_t* arguments;
    const char* criticalLine;  // a pattern; null: the report comes before the log set-up
    const wchar_t* boxText;    // a pattern: the shortened source path, the line and the message
};

// The child's own source path, shortened: the tests keep no "src" or "include" folder.
constexpr const wchar_t* kChildReport =
    LR"((?:.*/)?tests/diag/FatalChild\.cpp\(\d+\): failed \{\} to map )" L"Gr\u00F6\u00DFe";
// The kit's start-up, given no load interface; its folder holds no "src" either.
constexpr const wchar_t* kNullInterfaceReport = LR"((?:.*/)?game/sfse/API\.cpp\(\d+\): interface is null)";
// The first address lookup, made on other threads than the loading one, into a cut library.
constexpr const wchar_t* kCutLibraryReport =
    LR"((?:.*/)?game/REL/IDDatabase\.cpp\(\d+\): Failed to locate an appropriate address library with the path: )"
    LR"(.*kestrova-fatal-child-\d+\\Data\\SFSE\\Plugins\\versionlib-1-9-71-\d+-1\.bin\n[\s\S]*)"
    LR"(\nCurrent version: 1\.9\.71\.\d+\nCurrent platform: Microsoft Store)";
constexpr const char* kChildCritical = "failed \\{\\} to map Gr\xC3\xB6\xC3\x9F" "e";
constexpr const char* kCutLibraryCritical =
    R"(Failed to locate an appropriate address library with the path: [^\r]*\nThis means [\s\S]*)"
    R"(\nCurrent platform: Microsoft Store)";

void PrintTo(const ReportCase& a_case, std::ostream* a_out)
{
    *a_out << a_case.name;
}

class FatalReport : public testing::TestWithParam<ReportCase> {};

TEST_P(FatalReport, ShowsTheBoxThenEndsTheProcessWithExitCodeOne)
{
    const auto logFile = ChildLogFile();
    std::error_code ignored;
    std::filesystem::remove(logFile, ignored);

    testbed::OwnDesktop desktop(L"kestrova-fatal-report-");
    ASSERT_TRUE(desktop.Joined());
    Child child(GetParam().arguments, desktop.Name());
    ASSERT_TRUE(child.Started()) << "cannot start " << ChildPath();

    const HWND box = FindBox(child);
    ASSERT_NE(box, nullptr) << "no message box captioned with the child's file name; exit code "
                            << child.WaitForExit(0).value_or(STILL_ACTIVE);
    const std::wstring text = testbed::MessageBoxText(box);
    EXPECT_TRUE(std::regex_match(text, std::wregex(GetParam().boxText))) << testbed::Utf8(text);
    // No folder of the build machine before the source path.
    EXPECT_EQ(text.substr(0, text.find(L':')).find(L'\\'), std::wstring::npos);
    // In front of every other window, a full-screen game's too; and the only box.
    EXPECT_NE(::GetWindowLongW(box, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_EQ(::FindWindowExW(nullptr, box, L"#32770", kChildName), nullptr);
    // The child waits in the box until it is closed.
    EXPECT_FALSE(child.WaitForExit(200));

    ASSERT_NE(::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0), FALSE);
    EXPECT_EQ(child.WaitForExit(20000), std::optional<DWORD>(1));

    if (GetParam().criticalLine != nullptr) {
        const std::string log = kestrova::testing::ReadFile(logFile);
        const std::string entry = R"(\[\d\d:\d\d:\d\d\.\d{3}\] \[[ \d]{5,}\] )";
        EXPECT_TRUE(std::regex_match(log, std::regex(entry + R"(\[I\] child is up\r\n)" + entry + "\\[C\\] " +
                                                     GetParam().criticalLine + "\r\n")))
            << log;
    } else {
        // Before the set-up the line goes to the console alone.
        EXPECT_FALSE(std::filesystem::exists(logFile));
    }
}

INSTANTIATE_TEST_SUITE_P(Children, FatalReport,
                         testing::Values(ReportCase{"AfterLogSetUp", L"", kChildCritical, kChildReport},
                                         ReportCase{"BeforeLogSetUp", L"--early", nullptr, kChildReport},
                                         ReportCase{"NullLoadInterface", L"--null-interface", nullptr,
                                                    kNullInterfaceReport},
                                         ReportCase{"FirstLookupOnOtherThreads", L"--lookup-on-threads",
                                                    kCutLibraryCritical, kCutLibraryReport}),
                         [](const auto& a_info) { return std::string(a_info.param.name); });

}  // namespace
