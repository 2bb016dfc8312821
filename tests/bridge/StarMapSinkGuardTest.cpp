// The twelve star map sinks when their work throws: the console's line runner, in this program's
// stand-in of the game's two console services, throws a C++ exception out of the script call, and
// each sink's guard must log it under the sink's own class name and let the event go on. The
// plug-in's console line is one on that stand-in. No game and no operating system here: it runs
// natively under the sanitizers too.

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConsoleStandIn.h"
#include "LogCapture.h"
#include "StarMapSinkCases.h"
#include "bridge/ConsoleCall.h"

namespace {

const std::string kRefused = "the console refused the line ";

// The game's two console services, whose line runner refuses every line with an exception.
class RefusingConsole final : public kestrova::testing::ConsoleStandIn {
public:
    void** ConsoleObjectAddress() override { return &m_consoleObject; }
    game::signatures::ExecuteConsoleCommand ConsoleExecuteFunction() override { return &RefuseLine; }

private:
    static void RefuseLine(void*, const char* a_line) { throw std::runtime_error(kRefused + a_line); }

    void* m_consoleObject = &m_consoleObject;  // the game's global that holds its console object
};

}  // namespace

namespace kestrova {
namespace {

using testing::Error;
using testing::Info;
using testing::LogCapture;
using testing::LogLine;
using testing::StarMapSinkCase;

// The plug-in's console line, while the test runs, is one on the refusing console.
class StarMapSinkGuardTest : public ::testing::TestWithParam<StarMapSinkCase> {
protected:
    void SetUp() override { m_before = detail::UseConsoleLine(&m_line); }
    void TearDown() override { detail::UseConsoleLine(m_before); }

private:
    RefusingConsole m_console;
    detail::ConsoleLine m_line{m_console};
    detail::ConsoleLine* m_before = nullptr;
};

TEST_P(StarMapSinkGuardTest, AnExceptionIsLoggedUnderTheSinkClassAndTheEventContinues)
{
    LogCapture log;
    const std::string line =
        std::string("CGF \"KestrovaReceiverScript.") + GetParam().papyrusFunction + "\" -1 -1";

    EXPECT_EQ(GetParam().process(), RE::BSEventNotifyControl::kContinue);

    // No star map is held: both readings are -1, then the line is logged and run, and it throws.
    const LogLine noMenu = Error("GetAS3VariableAsString   -->   theMenu is nullptr.");
    EXPECT_EQ(log.Lines(), (std::vector<LogLine>{
                               noMenu, noMenu,
                               Info("PapyrusCallbackEx   -->    Executing console command = " + line),
                               Error(std::string(GetParam().sinkClass) +
                                     "::ProcessEvent: error: stopped by an exception: " + kRefused + line),
                           }));
}

INSTANTIATE_TEST_SUITE_P(TwelveSinks, StarMapSinkGuardTest, ::testing::ValuesIn(testing::kStarMapSinkCases),
                         [](const auto& a_info) { return std::string(a_info.param.papyrusFunction); });

}  // namespace
}  // namespace kestrova
