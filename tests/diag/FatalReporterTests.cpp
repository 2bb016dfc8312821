// The fatal report's seam, in every build: the reporter set is the one report_fatal tells through,
// with the message and the place it was raised, and the process ends with exit code 1 even when
// that reporter returns; setting one gives back the one before. Natively also the build's own
// reporter: the critical line, then the report's text on standard error. No operating system here.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "diag/Fatal.h"

namespace {

// Says on standard error what it was told, and returns.
class ReturningReporter final : public diag::FatalReporter {
public:
    void Report(std::string_view a_message, diag::source_location a_where) noexcept override
    {
        std::fprintf(stderr, "told <<%.*s>> at %s:%u\n", static_cast<int>(a_message.size()), a_message.data(),
                     a_where.file_name(), static_cast<unsigned>(a_where.line()));
        std::fflush(stderr);
    }
};

// A reporter that is only ever set, never told.
class UnusedReporter final : public diag::FatalReporter {
public:
    void Report(std::string_view, diag::source_location) noexcept override {}
};

class FatalReporterTest : public ::testing::Test {
protected:
    // The death tests' child runs this program again rather than forking it.
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(FatalReporterTest, TheReporterSetTellsAndTheProcessEndsWithCodeOneWhenItReturns)
{
    const diag::source_location where = diag::source_location::current();
    const std::string told =
        "told <<failed {} to map>> at " + std::string(where.file_name()) + ":" + std::to_string(where.line()) + "\n";
    EXPECT_EXIT(
        {
            diag::SetFatalReporter(*new ReturningReporter());  // never destroyed, as the process ends in it
            diag::report_fatal("failed {} to map", where);
        },
        ::testing::ExitedWithCode(1), ::testing::HasSubstr(told));
}

TEST_F(FatalReporterTest, SettingAReporterGivesBackTheOneBefore)
{
    // The build's own is set back at the end, so the two need not outlive the test.
    UnusedReporter first;
    UnusedReporter second;
    diag::FatalReporter& before = diag::SetFatalReporter(first);
    EXPECT_EQ(&before, &diag::SystemFatalReporter());
    EXPECT_EQ(&diag::SetFatalReporter(second), &first);
    EXPECT_EQ(&diag::SetFatalReporter(before), &second);
    EXPECT_EQ(&diag::SetFatalReporter(before), &diag::SystemFatalReporter());
}

#ifndef _WIN32
// The native build's own: the critical line through the log of the moment, then the report's
// text on standard error, and exit code 1.
TEST_F(FatalReporterTest, TheNativeBuildsOwnWritesTheCriticalLineAndThenTheTextOnStandardError)
{
    const diag::source_location where = diag::source_location::current();
    const std::string file = std::filesystem::path(where.file_name()).filename().string();
    const std::string critical = "critical failed {} to map\n";
    const std::string text = file + "(" + std::to_string(where.line()) + "): failed {} to map\n";
    EXPECT_EXIT(
        {
            auto logger = std::make_shared<spdlog::logger>("fatal-test", std::make_shared<spdlog::sinks::stderr_sink_st>());
            logger->set_pattern("%l %v");
            spdlog::set_default_logger(std::move(logger));
            diag::report_fatal("failed {} to map", where);
        },
        ::testing::ExitedWithCode(1), ::testing::Truly([&](const std::string& a_stderr) {
            const std::size_t line = a_stderr.find(critical);
            return line != std::string::npos && a_stderr.find(text, line + critical.size()) != std::string::npos;
        }))
        << "expected \"" << critical << "\" and then \"" << text << "\"";
}
#endif

}  // namespace
