#pragma once
// What the readout tests share: captured log lines and files in the test process's own game
// folder.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>


namespace readout_test {

struct LogLine {
    spdlog::level::level_enum level;
    std::string text;

    friend bool operator==(const LogLine&, const LogLine&) = default;
};

// Installs a logger that keeps every line as the default logger for its lifetime; the logger
// it replaced comes back afterwards.
class LogCapture {
public:
    LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    ~LogCapture() noexcept;

    [[nodiscard]] std::vector<LogLine> Lines() const;
    [[nodiscard]] std::vector<std::string> Texts() const;
    void Clear();

private:
    struct Sink;
    std::shared_ptr<Sink> sink_;
    std::shared_ptr<spdlog::logger> previous_;
};

// An error line, as tests expect them.
inline LogLine Error(std::string_view a_text)
{
    return {spdlog::level::err, std::string(a_text)};
}
inline LogLine Info(std::string_view a_text)
{
    return {spdlog::level::info, std::string(a_text)};
}

// Replaces a_path with exactly a_bytes (folders made as needed).
void WriteFile(const std::filesystem::path& a_path, std::string_view a_bytes);
[[nodiscard]] std::string ReadFile(const std::filesystem::path& a_path);

// The settings file the plug-in reads, below the test process's working folder.
std::filesystem::path SettingsFilePath();

// Logs captured; the settings file removed before and after.
class ReadoutTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    LogCapture log_;
};

}  // namespace readout_test
