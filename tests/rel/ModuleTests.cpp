// The game module record: base, version and path of the executable, and its fatal failures.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "REL/Module.h"
#include "diag/Utf.h"
#include "RelTestSupport.h"
#include "FolderTree.h"
#include "MappingTestSupport.h"

namespace {

using REL::Module;
using kestrova::testing::FatalWith;

TEST(GameModule, DescribesTheExecutable)
{
    const Module& game = Module::get();
    EXPECT_EQ(&game, &Module::get());
    EXPECT_EQ(game.base(), reinterpret_cast<std::uintptr_t>(::GetModuleHandleW(nullptr)));
    // This program's version resource, given by the test registration.
    EXPECT_EQ(game.version(), REL::Version(KESTROVA_TEST_GAME_VERSION));
    wchar_t path[MAX_PATH + 1] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
    EXPECT_EQ(game.path(), diag::WideToUtf8(path));
    EXPECT_EQ(REL::detail::executable_path(), path);
}

TEST(GameModule, BaseIsTheHandleOfTheNamedModule)
{
    HMODULE library = ::LoadLibraryW((testbed::ProgramFolder() / "steam_api64.dll").c_str());
    ASSERT_NE(library, nullptr);
    const std::wstring path = (testbed::ProgramFolder() / "steam_api64.dll").wstring();
    EXPECT_EQ(REL::detail::module_base(path.c_str()), reinterpret_cast<std::uintptr_t>(library));
    EXPECT_EQ(REL::detail::module_base(L"C:\\no\\such\\module.dll"), 0u);
    ::FreeLibrary(library);
}

TEST(GameModule, FailuresAreFatal)
{
    // Loaded here and again in each child, which runs this test up to its own case.
    const auto library = [](const char* name) {
        const auto path = testbed::ProgramFolder() / name;
        EXPECT_NE(::LoadLibraryW(path.c_str()), nullptr) << name;
        return path.wstring();
    };
    const auto utf8 = [](const std::wstring& a_path) { return diag::WideToUtf8(a_path).value(); };
    const std::wstring noResource = library("steam_api64.dll");
    const std::wstring notANumber = library("kestrova_rel_version_not_a_number.dll");
    const std::wstring outOfRange = library("kestrova_rel_version_out_of_range.dll");
    const std::wstring shortVersion = library("kestrova_rel_version_short.dll");
    const std::wstring longPath = L"C:\\" + std::wstring(300, L'd') + L"\\Starfield.exe";

    const struct {
        const char* name;
        std::wstring path;
        std::string message;
    } cases[] = {
        {"no module at the path", L"C:\\no\\such\\Starfield.exe", "failed to initializing module info with null module base"},
        {"no path", L"[ProcessHost]", "failed to initializing module info with null module base"},
        {"a path naming no module", longPath.substr(0, 260), "failed to initializing module info with null module base"},
        {"no version resource", noResource,
         "failed to read the game version: no product version in the version resource of " + utf8(noResource)},
        {"a piece that is not a number", notANumber,
         "failed to read the game version: the game's product version \"1.9.x.0\" has a part that is not a number: "
         "\"x\""},
        {"a piece out of range", outOfRange,
         "failed to read the game version: the game's product version \"1.9.71.99999999999\" has a part out of range: "
         "\"99999999999\""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EXIT(Module::from_path(test.path), ::testing::ExitedWithCode(1), FatalWith(test.message));
    }

    // A version of two pieces is no failure: the missing parts are 0.
    EXPECT_EQ(Module::from_path(shortVersion).version(), REL::Version(1, 9, 0, 0));
}

}  // namespace

namespace {

// Folders as players have them: named in a script outside the ANSI code page (the test bed's is
// Windows-1252, as on an English Windows), or deeper than 260 characters.
struct PlayerFolder {
    const char* name;
    std::wstring below;  // below the temporary folder
};

// Each test has folders of its own (a_test): a program that just ended may hold its folder a
// moment longer.
std::vector<PlayerFolder> PlayerFolders(const std::wstring& a_test, bool a_long)
{
    const std::wstring top = L"kestrova-rel-" + a_test + L"-";
    std::vector<PlayerFolder> folders{
        {"Cyrillic", top + L"\u0418\u0433\u0440\u044B\\Starfield"},
        {"Chinese", top + L"\u6E38\u620F\\Starfield"},
        {"spaces and parentheses", top + L"Program Files (x86)\\Starfield (Steam)"},
    };
    if (a_long) {
        folders.push_back({"past 260 characters", top + L"long\\" + std::wstring(120, L'a') + L"\\" + std::wstring(120, L'b')});
    }
    return folders;
}

// a_text as a regular expression that matches it alone.
std::string Escaped(const std::string& a_text)
{
    std::string out;
    for (const char c : a_text) {
        if (std::strchr("\\^$.|?*+()[]{}", c) != nullptr) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

// The top folder of a player's folder, below the temporary folder.
std::wstring TopFolder(const PlayerFolder& a_folder)
{
    return (std::filesystem::temp_directory_path() / a_folder.below.substr(0, a_folder.below.find(L'\\'))).wstring();
}

// A copy of a program or library of the build in a_folder, made anew.
std::filesystem::path CopyInto(const std::filesystem::path& a_folder, const wchar_t* a_name, const wchar_t* a_as)
{
    testbed::RemoveTree(a_folder.wstring());
    EXPECT_TRUE(testbed::MakeFolders(a_folder.wstring())) << ::GetLastError();
    const auto copy = a_folder / a_as;
    EXPECT_TRUE(::CopyFileW((testbed::ProgramFolder() / a_name).c_str(), copy.c_str(), FALSE)) << ::GetLastError();
    return copy;
}

// Runs a_program with its standard output read through a pipe; the exit code and the output.
std::pair<DWORD, std::string> RunCapturingOutput(const std::filesystem::path& a_program)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        return {~DWORD{0}, "no pipe"};
    }
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION info{};
    std::wstring commandLine = L"\"" + a_program.wstring() + L"\"";
    const BOOL started = ::CreateProcessW(a_program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          a_program.parent_path().c_str(), &startup, &info);
    ::CloseHandle(writeEnd);
    if (!started) {
        ::CloseHandle(readEnd);
        return {~DWORD{0}, "cannot start the program, error " + std::to_string(::GetLastError())};
    }
    std::string output;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got != 0) {
        output.append(buffer, got);
    }
    ::CloseHandle(readEnd);
    ::WaitForSingleObject(info.hProcess, 30000);
    DWORD code = ~DWORD{0};
    ::GetExitCodeProcess(info.hProcess, &code);
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    return {code, output};
}

// The game started from a player's folder: the record names the executable and its version.
// With the narrow calls, the path came back with '?' for every character outside the code page,
// named no module, and the start ended in "null module base". (No system starts a program from
// a path past 260 characters; a module loaded from one is the next test's.)
TEST(GameModuleInPlayersFolders, TheExecutableIsFoundWherever)
{
    for (const auto& folder : PlayerFolders(L"exe", false)) {
        SCOPED_TRACE(folder.name);
        const auto root = std::filesystem::temp_directory_path() / folder.below;
        const auto program = CopyInto(root, L"kestrova_rel_module_probe.exe", L"Starfield.exe");
        const auto [code, output] = RunCapturingOutput(program);
        EXPECT_EQ(code, 0u) << output;
        // The probe's version resource is its own, 1.9.71.n (given by the test registration).
        EXPECT_TRUE(std::regex_match(output, std::regex(Escaped(diag::WideToUtf8(program.wstring()).value()) +
                                                        "\r\n1\\.9\\.71\\.\\d+\r\nbase matches\r\n")))
            << output;
        testbed::RemoveTree(TopFolder(folder));
    }
}

// A module loaded from such a folder is found by its whole path, and its version read from it.
TEST(GameModuleInPlayersFolders, AModuleIsFoundByItsWholePath)
{
    for (const auto& folder : PlayerFolders(L"dll", true)) {
        SCOPED_TRACE(folder.name);
        const auto root = std::filesystem::temp_directory_path() / folder.below;
        const auto library = CopyInto(root, L"kestrova_rel_version_short.dll", L"kestrova_rel_version_short_copy.dll");
        HMODULE handle = ::LoadLibraryW(library.c_str());
        ASSERT_NE(handle, nullptr) << ::GetLastError();
        const REL::Module module = REL::Module::from_path(library.wstring());
        EXPECT_EQ(module.base(), reinterpret_cast<std::uintptr_t>(handle));
        EXPECT_EQ(module.version(), REL::Version(1, 9, 0, 0));
        EXPECT_EQ(module.path(), diag::WideToUtf8(library.wstring()).value());
        ::FreeLibrary(handle);
        testbed::RemoveTree(TopFolder(folder));
    }
}

}  // namespace
