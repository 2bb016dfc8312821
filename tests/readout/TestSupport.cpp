/*
 * Reads and writes test files byte for byte, and deletes the settings file around each test so
 * that none inherits another's settings.
 */
#include "TestSupport.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace readout_test {

void WriteFile(const std::filesystem::path& a_path, std::string_view a_bytes)
{
    std::filesystem::create_directories(a_path.parent_path());
    std::ofstream out(a_path, std::ios::binary | std::ios::trunc);
    out.write(a_bytes.data(), static_cast<std::streamsize>(a_bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << a_path;
}

std::string ReadFile(const std::filesystem::path& a_path)
{
    // A file that cannot be opened yields an empty string, not a failure.
    std::ifstream in(a_path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path SettingsFilePath()
{
    // Resolved against the working directory on each call.
    return std::filesystem::current_path() / "Data" / "SFSE" / "Plugins" / "Kestrova.ini";
}

void ReadoutTest::SetUp()
{
    std::filesystem::remove(SettingsFilePath());
}

void ReadoutTest::TearDown()
{
    std::error_code ignored;
    // Unlike the call in SetUp, this overload reports errors without throwing.
    std::filesystem::remove(SettingsFilePath(), ignored);
}

}  // namespace readout_test
