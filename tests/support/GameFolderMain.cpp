// The main of the in-process test programs that play a game folder. ctest runs one process per
// test, all started in the same folder, so each process works in a game folder of its own
// (%TEMP%\kestrova-<program>-<process id>, with Data\SFSE\Plugins), removed at the end: the
// settings file and the address library live below it. A program with a game version of its own
// (a version resource, given by the test registration) gets the stand-in game's address library
// for that version written there first.

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "WindowsTestSupport.h"
#include "hostgame/AddressLibrary.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);

    std::wstring program(MAX_PATH * 4, L'\0');
    program.resize(::GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size())));
    const std::string name = std::filesystem::path(program).stem().string() + "-" +
                             std::to_string(::GetCurrentProcessId());
    const kestrova::testing::ScratchFolder folder(kestrova::testing::ScratchFolder::Mode::kEnter, name);
    std::filesystem::create_directories(folder.Path() / "Data" / "SFSE" / "Plugins");

    if (hostgame::ReadExecutableVersion()) {
        const hostgame::AddressLibraryResult library = hostgame::WriteAddressLibrary(hostgame::DetectPlatform());
        if (!library.ok()) {
            std::fprintf(stderr, "cannot write the address library: %s\n", library.error.c_str());
            return 1;
        }
    }
    return RUN_ALL_TESTS();
}
