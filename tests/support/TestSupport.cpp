/*
 * Keeps a settings file left by one test from reaching the next.
 */
#include "TestSupport.h"

#include <system_error>

namespace kestrova::testing {

std::filesystem::path SettingsFilePath()
{
    return std::filesystem::current_path() / "Data" / "SFSE" / "Plugins" / "Kestrova.ini";
}

void ReadoutTest::SetUp()
{
    // A missing file is fine here; a failed removal throws.
    std::filesystem::remove(SettingsFilePath());
}

void ReadoutTest::TearDown()
{
    std::error_code ignored;
    std::filesystem::remove(SettingsFilePath(), ignored);
}

}  // namespace kestrova::testing
