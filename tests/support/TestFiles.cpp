/*
 * Gives tests a scratch folder tied to an object's lifetime, plus whole-file reads and writes. The
 * constructor settles the name, empties and creates the folder and may enter it; the destructor
 * undoes this in reverse.
 */
#include "TestFiles.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace kestrova::testing {
namespace {

unsigned long ProcessId()
{
#ifdef _WIN32
    return ::GetCurrentProcessId();
#else
    return static_cast<unsigned long>(::getpid());
#endif
}

std::string TestName()
{
    // GoogleTest returns null here when no test is running, as in a program's main.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return test == nullptr ? std::string("outside-a-test")
                           : std::string(test->test_suite_name()) + "-" + test->name();
}

}  // namespace

ScratchFolder::ScratchFolder(Mode a_mode, std::string_view a_name)
{
    std::string name = "kestrova-" + (a_name.empty() ? TestName() + "-" + std::to_string(ProcessId())
                                                     : std::string(a_name));
    // Test "Bar/0" of suite "All/Foo" in process 42 gives "kestrova-All_Foo-Bar_0-42"; a separator
    // left in would make nested folders, of which the destructor would remove only the innermost.
    for (char& c : name) {
        if (c == '/' || c == '\\') {
            c = '_';  // parameterised tests' names
        }
    }
    m_path = std::filesystem::temp_directory_path() / name;
    // A death test's child finds its parent's folder here, in use: emptied as far as it can be.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
    std::filesystem::create_directories(m_path);
    if (a_mode == Mode::kEnter) {
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_path);
    }
}

ScratchFolder::~ScratchFolder() noexcept
{
    std::error_code ignored;
    // m_previous is set only by kEnter. The folder is left before it is removed, because Windows
    // does not delete a process's working directory.
    if (!m_previous.empty()) {
        std::filesystem::current_path(m_previous, ignored);
    }
    std::filesystem::remove_all(m_path, ignored);
}

void WriteFile(const std::filesystem::path& a_path, std::string_view a_bytes)
{
    std::filesystem::create_directories(a_path.parent_path());
    std::ofstream out(a_path, std::ios::binary | std::ios::trunc);
    out.write(a_bytes.data(), static_cast<std::streamsize>(a_bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << a_path;
}

std::string ReadFile(const std::filesystem::path& a_path)
{
    std::ifstream in(a_path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace kestrova::testing
