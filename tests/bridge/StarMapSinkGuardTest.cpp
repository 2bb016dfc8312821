// The twelve star map sinks when their work throws: the console's line runner, this program's own
// stand-in of the game's two console services, throws a C++ exception out of the script call, and
// each sink's guard must log it under the sink's own class name and let the event go on. No game
// and no operating system here: it runs natively under the sanitizers too.

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "StarMapSinkCases.h"
#include "game/Services.h"

namespace {

void* g_consoleObject = &g_consoleObject;  // the game's global that holds its console object

const std::string kRefused = "the console refused the line ";

void RefuseLine(void*, const char* a_line)
{
    throw std::runtime_error(kRefused + a_line);
}

}  // namespace

namespace game {

void** ConsoleObjectAddress()
{
    return &g_consoleObject;
}

signatures::ExecuteConsoleCommand ConsoleExecuteFunction()
{
    return &RefuseLine;
}

}  // namespace game

namespace kestrova {
namespace {

using testing::Error;
using testing::Info;
using testing::LogCapture;
using testing::LogLine;
using testing::StarMapSinkCase;

class StarMapSinkGuardTest : public ::testing::TestWithParam<StarMapSinkCase> {};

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
