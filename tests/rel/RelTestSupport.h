#pragma once
// Helpers shared by the address library tests.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "TestFiles.h"
#include "diag/Utf.h"

namespace kestrova::testing {

// A path as the messages show it: UTF-8.
inline std::string Utf8(const std::filesystem::path& a_path)
{
    return diag::WideToUtf8(a_path.native()).value();
}

// Matches the standard error of a process that ended in the fatal report with exactly a_message.
inline ::testing::Matcher<const std::string&> FatalWith(std::string_view a_message)
{
    return ::testing::HasSubstr("FATAL<<" + std::string(a_message) + ">>FATAL");
}

// Runs each test in a working directory of its own below the temporary folder, so that programs
// and tests running side by side never see each other's address library files.
class WorkingDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_folder.emplace(ScratchFolder::Mode::kEnter,
                         std::string("rel-") + info->test_suite_name() + "-" + info->name());
    }

    void TearDown() override { m_folder.reset(); }

    const std::filesystem::path& Directory() const { return m_folder->Path(); }

private:
    std::optional<ScratchFolder> m_folder;
};

}  // namespace kestrova::testing
