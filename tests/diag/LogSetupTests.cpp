/*
 * Exercises the log set-up on Windows against real files: finding the log folder, opening the file
 * in it, and installing the logger "Global" over that file and the debugger output. OpenLogFile
 * yields either a sink or the reason there is none, InstallLogger takes that result over, and
 * diag::Info and its siblings then write through spdlog's default logger. That default logger is
 * shared by the whole process, so the fixture saves it before each test and puts it back after.
 * The debugger and the known-folder query are replaced by recording objects where a test needs to
 * see or steer them.
 */
#include "diag/LogSetup.h"

#include <cstring>
#include <cwchar>
#include <fstream>
#include <memory>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>

#include <windows.h>

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "DiagTestSupport.h"
#include "FolderTree.h"
#include "TestFiles.h"
#include "diag/Log.h"

namespace {

using kestrova::testing::ReadFile;
using kestrova::testing::RecordedDebugger;
using kestrova::testing::ScratchFolder;

// One entry as the file holds it, for a message given as a regular expression.
std::string EntryPattern(const std::string& a_level, const std::string& a_message)
{
    // The message goes into the expression unescaped, so callers must escape characters special to
    // regular expressions. The thread field is five characters or more, padding included.
    return R"(\[\d\d:\d\d:\d\d\.\d{3}\] \[[ \d]{5,}\] \[)" + a_level + R"(\] )" + a_message +
           "\r\n";
}

// Puts spdlog's built-in default logger back for the next test.
class LogSetupTest : public testing::Test {
protected:
    void SetUp() override { m_builtIn = spdlog::default_logger(); }
    void TearDown() override
    {
        // Dropping comes first because drop_all also clears the default logger; in the other order
        // the restored one would be lost again.
        spdlog::drop_all();
        spdlog::set_default_logger(m_builtIn);
    }

    // Outlives the loggers made on it: they are let go of in TearDown.
    RecordedDebugger m_debugger;

private:
    // Holding a reference here keeps the built-in logger alive while drop_all empties spdlog's
    // registry.
    std::shared_ptr<spdlog::logger> m_builtIn;
};

TEST_F(LogSetupTest, LogsToTheFileFirstAndToTheDebuggerOutput)
{
    ScratchFolder scratch;
    const auto folder = scratch.Path() / "My Games" / "Starfield" / "SFSE" / "Logs";

    auto file = diag::detail::OpenLogFile(folder, "Kestrova - SFSE Plugin by Someone.log");
    ASSERT_TRUE(file.sink) << file.failure;
    diag::detail::InstallLogger(std::move(file), m_debugger);

    const auto logger = spdlog::default_logger();
    ASSERT_EQ(logger->name(), "Global");
    EXPECT_EQ(spdlog::get("Global"), logger);
    EXPECT_EQ(logger->level(), spdlog::level::info);
    EXPECT_EQ(logger->flush_level(), spdlog::level::info);
    ASSERT_EQ(logger->sinks().size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<spdlog::sinks::basic_file_sink_mt>(logger->sinks()[0]));
    EXPECT_TRUE(std::dynamic_pointer_cast<diag::DebuggerSink>(logger->sinks()[1]));

    // Must leave no trace: the content is matched as a whole below, so one extra line would fail
    // the test.
    spdlog::default_logger_raw()->debug("dropped below info");
    diag::Info("first {}", 1);
    diag::Warn("two\nlines");

    // Flushed at info: on disk while the logger still holds the file.
    const std::string expected = EntryPattern("I", "first 1") + EntryPattern("W", "two\nlines");
    // The file is read without closing or flushing anything first, so the test fails if entries at
    // info stay in a buffer.
    const std::string content =
        ReadFile(folder / "Kestrova - SFSE Plugin by Someone.log");
    EXPECT_TRUE(std::regex_match(content, std::regex(expected))) << content;
    const auto lines = m_debugger.Lines();
    ASSERT_EQ(lines.size(), 2u);
    // Both sinks must produce the same bytes, line ends included. The entry with a line feed in
    // its text still reaches the debugger as one write, which is why two lines are expected and
    // not three.
    EXPECT_EQ(lines[0] + lines[1], content);
}

TEST_F(LogSetupTest, EmptiesTheFileAtEachStart)
{
    ScratchFolder scratch;
    const auto path = scratch.Path() / "Kestrova.log";
    std::ofstream(path, std::ios::binary) << "a line of an earlier run\r\n";

    // On the second pass the file is opened again while the logger of the first pass still holds
    // it, since the argument is evaluated before InstallLogger runs. Opening must therefore both
    // succeed and empty the file then.
    for (const char* run : {"first run", "second run"}) {
        diag::detail::InstallLogger(diag::detail::OpenLogFile(scratch.Path(), "Kestrova.log"),
                                    m_debugger);
        diag::Info("{}", run);
        const std::string content = ReadFile(path);
        EXPECT_TRUE(std::regex_match(content, std::regex(EntryPattern("I", run)))) << content;
    }
}

// Documents folders as players have them: in a script outside the ANSI code page (the test bed's
// is Windows-1252), with spaces and parentheses, or deeper than 260 characters; and a plug-in name
// outside it too. The file is made there, with the folders above it.
TEST_F(LogSetupTest, OpensTheFileInAnyFolderAndUnderAnyName)
{
    const struct {
        const char* name;
        // In the long case two folder names of 150 characters and a separator make 301, past the
        // limit of 260 for the whole path, while each name alone stays within what the file system
        // allows.
        std::wstring below;     // folders below the scratch folder
        std::string fileName;   // UTF-8
        std::wstring wideName;  // the same name
    } cases[] = {
        {"Cyrillic user name", L"\u0418\u0433\u043E\u0440\\Documents", "Kestrova.log", L"Kestrova.log"},
        {"Chinese user name", L"\u73A9\u5BB6\\\u6587\u6863", "Kestrova.log", L"Kestrova.log"},
        {"spaces and parentheses", L"My Files (x86)\\Docs (old)", "Kestrova - SFSE Plugin (test).log",
         L"Kestrova - SFSE Plugin (test).log"},
        {"past 260 characters", std::wstring(150, L'a') + L"\\" + std::wstring(150, L'b'), "Kestrova.log",
         L"Kestrova.log"},
        {"a name outside the code page", L"Logs", "\xD0\x96\xE6\x97\xA5.log", L"\u0416\u65E5.log"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ScratchFolder scratch;
        const auto folder = scratch.Path() / test.below / L"My Games" / L"Starfield";
        // The name goes in as UTF-8 and the file is looked up below by its wide form. A conversion
        // through the ANSI code page would create the file under another name, and the content
        // would not match.
        auto file = diag::detail::OpenLogFile(folder, test.fileName);
        ASSERT_TRUE(file.sink) << file.failure;
        diag::detail::InstallLogger(std::move(file), m_debugger);
        diag::Info("in {}", test.name);
        const std::string content = ReadFile(folder / test.wideName);
        // The case names serve as regular expressions here, so they must stay free of special
        // characters.
        EXPECT_TRUE(std::regex_match(content, std::regex(EntryPattern("I", std::string("in ") + test.name))))
            << content;
        // Lets go of the logger's hold on the open file, which could otherwise keep Windows from
        // removing the tree.
        spdlog::drop_all();
        // Deeper than the standard library's folder functions reach here.
        testbed::RemoveTree(scratch.Path().wstring());
    }
}

// Ways in which the log file cannot be opened; each leaves the debugger output alone.
enum class Obstacle { FolderInItsPlace, LockedByAnotherWriter };

const char* NameOf(Obstacle a_obstacle)
{
    switch (a_obstacle) {
    case Obstacle::FolderInItsPlace: return "FolderInItsPlace";
    case Obstacle::LockedByAnotherWriter: return "LockedByAnotherWriter";
    }
    // Reached just for a value outside the enumeration. With no default label, a compiler can
    // still warn when a new obstacle is not handled above.
    return "?";
}

void PrintTo(Obstacle a_obstacle, std::ostream* a_out)
{
    *a_out << NameOf(a_obstacle);
}

class UnopenableLogFile : public LogSetupTest, public testing::WithParamInterface<Obstacle> {};

TEST_P(UnopenableLogFile, GoesOnWithTheDebuggerOutputAndSaysWhyOnce)
{
    ScratchFolder scratch;
    std::filesystem::path folder = scratch.Path();
    HANDLE lock = INVALID_HANDLE_VALUE;
    switch (GetParam()) {
    case Obstacle::FolderInItsPlace:
        // A folder already bearing the log file's name makes opening a file there fail.
        std::filesystem::create_directory(folder / "Kestrova.log");
        break;
    case Obstacle::LockedByAnotherWriter:
        // A share mode of 0 refuses any other open for as long as the handle lives, so it has to
        // stay open across OpenLogFile below.
        lock = ::CreateFileW((folder / "Kestrova.log").c_str(), GENERIC_WRITE, 0, nullptr,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(lock, INVALID_HANDLE_VALUE);
        break;
    }

    auto file = diag::detail::OpenLogFile(folder, "Kestrova.log");
    EXPECT_FALSE(file.sink);
    EXPECT_FALSE(file.failure.empty());
    diag::detail::InstallLogger(std::move(file), m_debugger);
    diag::Info("still logging");
    // Closed before the checks that follow, because a failed ASSERT returns at once and would
    // leave the file locked when the scratch folder is cleaned up.
    if (lock != INVALID_HANDLE_VALUE) {
        ::CloseHandle(lock);
    }

    const auto logger = spdlog::default_logger();
    EXPECT_EQ(logger->name(), "Global");
    ASSERT_EQ(logger->sinks().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<diag::DebuggerSink>(logger->sinks()[0]));

    const auto lines = m_debugger.Lines();
    // Exactly two: InstallLogger itself reports the failure as the first entry, and the test's own
    // message is the second. A reason repeated on a later entry would make it three.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(EntryPattern("E", "SetUpLog: .+; the log goes to the debugger output only"))))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(EntryPattern("I", "still logging"))))
        << lines[1];
}

INSTANTIATE_TEST_SUITE_P(Obstacles, UnopenableLogFile,
                         testing::Values(Obstacle::FolderInItsPlace,
                                         Obstacle::LockedByAnotherWriter),
                         [](const auto& a_info) { return std::string(NameOf(a_info.param)); });

// A known-folder query that answers as the test says and records what is given back.
class ScriptedQuery final : public diag::detail::KnownFolderQuery {
public:
    ScriptedQuery(long a_result, const wchar_t* a_answer) noexcept : m_result(a_result), m_answer(a_answer) {}

    long Documents(wchar_t** a_path) noexcept override
    {
        *a_path = nullptr;
        if (m_answer != nullptr) {
            // The size counts the terminating null, so memcpy brings it along. The memory comes
            // from the COM task allocator because Release frees it with CoTaskMemFree.
            const std::size_t bytes = (std::wcslen(m_answer) + 1) * sizeof(wchar_t);
            *a_path = static_cast<wchar_t*>(::CoTaskMemAlloc(bytes));
            std::memcpy(*a_path, m_answer, bytes);
        }
        handedOut = *a_path;
        return m_result;
    }

    void Release(void* a_memory) noexcept override
    {
        // Null is recorded like any other pointer, so a test can tell a release of null from no
        // release at all; CoTaskMemFree ignores null.
        released.push_back(a_memory);
        ::CoTaskMemFree(a_memory);
    }

    void* handedOut = nullptr;
    std::vector<void*> released;

private:
    const long m_result;
    const wchar_t* const m_answer;
};

struct FolderCase {
    const char* name;
    // Result and answer vary independently, so a case can fail and still hand out a string, or
    // succeed and hand out none.
    long result;
    const wchar_t* answer;
    const wchar_t* folder;  // null: no folder
};

void PrintTo(const FolderCase& a_case, std::ostream* a_out)
{
    *a_out << a_case.name;
}

class LogDirectoryTest : public LogSetupTest, public testing::WithParamInterface<FolderCase> {};

TEST_P(LogDirectoryTest, JoinsTheLogFolderOrSaysWhyNot)
{
    std::ostringstream console;
    // LogDirectory reports through whatever logger is the default at that moment, so one writing
    // to a string is installed before the call. The pattern leaves out the time, which makes the
    // text comparable as it stands.
    spdlog::set_default_logger(std::make_shared<spdlog::logger>(
        "before-set-up", std::make_shared<spdlog::sinks::ostream_sink_st>(console)));
    spdlog::default_logger_raw()->set_pattern("%l %v");
    ScriptedQuery query(GetParam().result, GetParam().answer);

    const auto folder = diag::detail::LogDirectory(query);

    // What the query handed out is given back once, whatever it answered.
    EXPECT_EQ(query.released, std::vector<void*>{query.handedOut});
    if (GetParam().folder != nullptr) {
        ASSERT_TRUE(folder);
        EXPECT_EQ(folder->native(), GetParam().folder);
        EXPECT_EQ(console.str(), "");
    } else {
        EXPECT_FALSE(folder);
        EXPECT_EQ(console.str(), "error failed to get known folder path\r\n");
    }
}

// A folder is expected only when the result is a success and a path came with it. The string
// handed out with E_FAIL must be ignored yet still released, and S_OK without a path counts as a
// failure with the same message.
INSTANTIATE_TEST_SUITE_P(
    Answers, LogDirectoryTest,
    testing::Values(FolderCase{"Found", S_OK, L"C:\\Users\\Player\\Documents",
                               L"C:\\Users\\Player\\Documents\\My Games\\Starfield\\SFSE\\Logs"},
                    FolderCase{"Failed", E_FAIL, nullptr, nullptr},
                    FolderCase{"FailedWithAString", E_FAIL, L"C:\\junk", nullptr},
                    FolderCase{"SucceededWithoutAPath", S_OK, nullptr, nullptr}),
    [](const auto& a_info) { return std::string(a_info.param.name); });

// The whole set-up, as the plug-in runs it: the Documents folder and the name it is given. The
// name is this program's alone, so its file in the shared Documents folder meets no other's.
TEST_F(LogSetupTest, NamesTheFileAfterTheGivenName)
{
    // The expected path is built from the shell's own answer, independently of the code under
    // test.
    wchar_t* documents = nullptr;
    ASSERT_EQ(::SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &documents), S_OK);
    const auto path = std::filesystem::path(documents) / "My Games" / "Starfield" / "SFSE" /
                      "Logs" / "KestrovaDiagTests.log";
    ::CoTaskMemFree(documents);

    diag::SetUpLog("KestrovaDiagTests");
    diag::Info("named after the record");

    EXPECT_EQ(spdlog::default_logger()->name(), "Global");
    // Two sinks show that the file was opened; with the debugger output alone there would be one.
    EXPECT_EQ(spdlog::default_logger()->sinks().size(), 2u);
    const std::string content = ReadFile(path);
    // The file stays in the Documents folder after the test, so a whole match on a later run also
    // relies on set-up emptying it.
    EXPECT_TRUE(std::regex_match(content, std::regex(EntryPattern("I", "named after the record"))))
        << content;
}

}  // namespace
