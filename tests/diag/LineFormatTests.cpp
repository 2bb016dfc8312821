/*
 * Formats hand-built log entries and compares the resulting bytes with the expected line. Each
 * test names only the Entry fields it cares about; Format turns them into an spdlog message, runs
 * a fresh formatter over it and returns the text. No logger or sink takes part, so nothing but the
 * formatter shapes the result.
 */
#include "diag/LineFormat.h"

#include <chrono>
#include <ctime>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <spdlog/details/log_msg.h>

namespace {

// A fixed entry: local time, thread id and level chosen by the test, with a source location that
// must not show up in the line.
struct Entry {
    // The expected strings below spell these defaults out, as in "[09:14:03.027] [ 812 ] [C]", so
    // changing one here means changing them too.
    int hour = 9;
    int minute = 14;
    int second = 3;
    int millisecond = 27;
    std::size_t threadId = 812;
    spdlog::level::level_enum level = spdlog::level::critical;
    const char* text = "failed to create shared mapping";
};

std::string Format(const Entry& a_entry)
{
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 6;  // July: far from any change of daylight saving time
    local.tm_mday = 10;
    local.tm_hour = a_entry.hour;
    local.tm_min = a_entry.minute;
    local.tm_sec = a_entry.second;
    // A negative value has mktime work out itself whether daylight saving time applies, so the
    // hour set above is the hour the formatter shows again, in whatever time zone the test runs.
    local.tm_isdst = -1;

    spdlog::details::log_msg msg(spdlog::source_loc{"C:/work/src/Where.cpp", 41, "Function"},
                                 "Global", a_entry.level, a_entry.text);
    // A time_t carries whole seconds here, so the milliseconds are added afterwards. This also
    // replaces the current time that the message's constructor filled in.
    msg.time = std::chrono::system_clock::from_time_t(std::mktime(&local)) +
               std::chrono::milliseconds(a_entry.millisecond);
    // Replaces the id of the running thread, which would differ from run to run.
    msg.thread_id = a_entry.threadId;

    spdlog::memory_buf_t line;
    diag::MakeLineFormatter()->format(msg, line);
    return {line.data(), line.size()};
}

TEST(LineFormat, WritesTimeThreadLevelAndTextEndedByCrLf)
{
    EXPECT_EQ(Format({}), "[09:14:03.027] [ 812 ] [C] failed to create shared mapping\r\n");
}

TEST(LineFormat, WritesTheTimeOnATwentyFourHourClock)
{
    // The bracketed time is 14 characters long: twelve for 21:05:09.004 and two brackets.
    EXPECT_EQ(Format({.hour = 21, .minute = 5, .second = 9, .millisecond = 4}).substr(0, 14),
              "[21:05:09.004]");
    EXPECT_EQ(Format({.hour = 0, .minute = 0, .second = 0, .millisecond = 0}).substr(0, 14),
              "[00:00:00.000]");
}

struct ThreadCase {
    std::size_t id;
    const char* field;
};

void PrintTo(const ThreadCase& a_case, std::ostream* a_out)
{
    *a_out << a_case.id;
}

class ThreadIdField : public testing::TestWithParam<ThreadCase> {};

TEST_P(ThreadIdField, IsCentredWithTheOddSpaceOnTheRight)
{
    const std::string line = Format({.threadId = GetParam().id});
    EXPECT_EQ(line, std::string("[09:14:03.027] ") + GetParam().field +
                        " [C] failed to create shared mapping\r\n");
}

// The id is padded to five characters: 42 leaves three spaces, one before and two after, and 4711
// leaves one, which goes after. An id of six digits widens the field rather than losing a digit.
INSTANTIATE_TEST_SUITE_P(Ids, ThreadIdField,
                         testing::Values(ThreadCase{1, "[  1  ]"}, ThreadCase{42, "[ 42  ]"},
                                         ThreadCase{812, "[ 812 ]"}, ThreadCase{4711, "[4711 ]"},
                                         ThreadCase{12345, "[12345]"},
                                         ThreadCase{123456, "[123456]"}));

struct LevelCase {
    spdlog::level::level_enum level;
    const char* letter;
};

void PrintTo(const LevelCase& a_case, std::ostream* a_out)
{
    *a_out << a_case.letter;
}

class LevelLetter : public testing::TestWithParam<LevelCase> {};

TEST_P(LevelLetter, IsOneLetter)
{
    const std::string line = Format({.level = GetParam().level, .text = "x"});
    EXPECT_EQ(line, std::string("[09:14:03.027] [ 812 ] [") + GetParam().letter + "] x\r\n");
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelLetter,
                         testing::Values(LevelCase{spdlog::level::trace, "T"},
                                         LevelCase{spdlog::level::debug, "D"},
                                         LevelCase{spdlog::level::info, "I"},
                                         LevelCase{spdlog::level::warn, "W"},
                                         LevelCase{spdlog::level::err, "E"},
                                         LevelCase{spdlog::level::critical, "C"}));

TEST(LineFormat, WritesAMessageOfTwoLinesUnchangedWithOneLineEnd)
{
    // The line feed inside the message stays a bare one; just the end of the entry gets CR LF.
    EXPECT_EQ(Format({.level = spdlog::level::info, .text = "first line\nsecond line"}),
              "[09:14:03.027] [ 812 ] [I] first line\nsecond line\r\n");
}

}  // namespace
