// Runs the in-process game tests in a game folder of their own: the address library the stand-in
// game writes for this executable, and Kestrova.ini, live below it, apart from other test runs.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include <windows.h>

#include <gtest/gtest.h>

#include "hostgame/AddressLibrary.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() /
                            ("kestrova-bridge-tests-" + std::to_string(::GetCurrentProcessId()));
    std::error_code error;
    fs::remove_all(folder, error);
    fs::create_directories(folder);
    fs::current_path(folder);

    const hostgame::AddressLibraryResult library = hostgame::WriteAddressLibrary(hostgame::DetectPlatform());
    if (!library.ok()) {
        std::fprintf(stderr, "cannot write the address library: %s\n", library.error.c_str());
        return 1;
    }

    const int result = RUN_ALL_TESTS();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(folder, error);
    return result;
}
