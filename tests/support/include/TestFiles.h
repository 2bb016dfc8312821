#pragma once
// Folders and files of test programs: a scratch folder of the test's own and whole-file reads and
// writes. Needs no operating system beyond the standard library. (The folder of the running
// program is testbed::ProgramFolder, in testbed/windows.)

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrova::testing {

// A fresh, empty folder in the temporary folder, "kestrova-<a_name>", by default named after the
// running GoogleTest test and this process ("kestrova-<suite>-<test>-<process id>"), removed again
// when it goes. A death test's child that must find its parent's folder passes a name without the
// process id. With kEnter, it is the working directory for its lifetime and the previous one comes
// back after.
class ScratchFolder {
public:
    enum class Mode { kStay, kEnter };

    explicit ScratchFolder(Mode a_mode = Mode::kStay, std::string_view a_name = {});
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() noexcept;

    [[nodiscard]] const std::filesystem::path& Path() const noexcept { return m_path; }

private:
    std::filesystem::path m_path;
    std::filesystem::path m_previous;
};

// Replaces a_path with exactly a_bytes (folders made as needed); a failure fails the test.
void WriteFile(const std::filesystem::path& a_path, std::string_view a_bytes);
// The whole file's bytes, empty when it cannot be read.
[[nodiscard]] std::string ReadFile(const std::filesystem::path& a_path);

}  // namespace kestrova::testing
