// Each test process works in a game folder of its own (ctest runs one process per test, all
// started in the same folder): the settings file and the address library live below it.

#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);

    const std::filesystem::path started = std::filesystem::current_path();
    const std::filesystem::path own =
        started / ("readout-work-" + std::to_string(::GetCurrentProcessId()));
    std::filesystem::create_directories(own / "Data" / "SFSE" / "Plugins");
    std::filesystem::current_path(own);

    const int result = RUN_ALL_TESTS();

    std::filesystem::current_path(started);
    std::error_code ignored;
    std::filesystem::remove_all(own, ignored);
    return result;
}
