#pragma once
// Helpers shared by the address library tests.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "diag/Utf.h"

namespace rel_test {

// A path as the messages show it: UTF-8.
inline std::string utf8(const std::filesystem::path& a_path)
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
        m_previous = std::filesystem::current_path();
        m_directory = std::filesystem::temp_directory_path() /
                      (std::string("kestrova-rel-") + info->test_suite_name() + "-" + info->name());
        for (char& c : m_name = m_directory.filename().string()) {
            if (c == '/' || c == '\\') {
                c = '_';
            }
        }
        m_directory = m_directory.parent_path() / m_name;
        std::error_code ignored;
        std::filesystem::remove_all(m_directory, ignored);
        std::filesystem::create_directories(m_directory);
        std::filesystem::current_path(m_directory);
    }

    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
        std::filesystem::remove_all(m_directory, ignored);
    }

    const std::filesystem::path& directory() const { return m_directory; }

private:
    std::filesystem::path m_previous;
    std::filesystem::path m_directory;
    std::string m_name;
};

}  // namespace rel_test
