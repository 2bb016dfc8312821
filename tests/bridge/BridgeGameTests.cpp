// The bridge against the stand-in game, in one process: the script call, the twelve star map
// sinks, and the fuel request command with its installation.
#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "SFSE/Interfaces.h"
#include "StarMapSinkCases.h"
#include "bridge/CommandTable.h"
#include "bridge/ConsoleCall.h"
#include "bridge/FuelRequest.h"
#include "bridge/StarMapSinks.h"
#include "core/Startup.h"
#include "hostgame/World.h"
#include "settings/Settings.h"
#include "starmap/FuelReadout.h"
#include "starmap/MenuTracking.h"

namespace kestrova {
namespace {

using hostgame::MovieVariable;
using hostgame::Record;
using testing::Error;
using testing::Info;
using testing::LogCapture;
using testing::LogLine;
using testing::Warn;

// The menu name the fixture opens and sets variables under; ShowStarMap and the tests that change
// a reading midway must use the same one.
constexpr const char* kStarMap = "GalaxyStarMapMenu";
// Expected once for each meter variable read while no star map is open, so an event, which reads
// both amount and data, yields this line twice.
constexpr const char* kNoMenu = "GetAS3VariableAsString   -->   theMenu is nullptr.";

// A fresh game with the plug-in wired to it as at post-data-load, the settings at their defaults.
class GameTest : public ::testing::Test {
protected:
    // Gives each test a default world with the command already installed. Tests about the
    // installation itself create another world and point m_world at it.
    void SetUp() override { Wire({}); }

    // The settings and the menu pointer are globals that outlive the fixture, so what a test
    // changes is put back here. A new test that changes another setting must restore it here too,
    // or later tests will see its value.
    void TearDown() override
    {
        PluginSettings.sScriptName.Set(std::string(kDefaultScriptName));
        PluginSettings.bOnCancel.store(true);
        // Left set, this would make a later test that expects a closed star map find the menu of
        // an earlier test.
        GalaxyStarMapMenuPtr.store(nullptr);
    }

    // The order matters: the world has to exist before anything can be hooked to it, and the menu
    // callback is registered before a test can show a menu. The records and the log are emptied
    // last, so a test starts from nothing.
    void Wire(const hostgame::WorldOptions& a_options)
    {
        m_world = &hostgame::CreateWorld(a_options);
        m_world->OnMenuShown([](RE::IMenu* a_menu) { HandleOnMenuInterfaceEvent(a_menu); });
        SFSE::MessagingInterface::Message postDataLoad{"SFSE", SFSE::MessagingInterface::kPostDataLoad, 0, nullptr};
        // This one call makes the sinks reachable through DeliverEvent and puts
        // KestrovaRequestCallback into the command table, which is why a further installation in
        // the same world fails.
        HandleOnPostDataLoad(&postDataLoad);
        m_world->ClearRecords();
        m_log.Clear();
    }

    // The star map open with the fuel meter showing a_amount and a_data.
    void ShowStarMap(const char* a_amount, const char* a_data)
    {
        m_world->ShowMenu(kStarMap);
        m_world->SetVariable(kStarMap, kFuelAmountPath, MovieVariable::String(a_amount));
        m_world->SetVariable(kStarMap, kFuelDataPath, MovieVariable::String(a_data));
        // Whatever opening the menu recorded or logged is dropped, so tests can compare complete
        // lists instead of searching for their own lines.
        m_world->ClearRecords();
        m_log.Clear();
    }

    // The script calls as the game understood them, after it parsed the console line: CGF
    // "KestrovaReceiverScript.OnCancel" 1 appears here as KestrovaReceiverScript.OnCancel 1.
    [[nodiscard]] std::vector<std::string> Papyrus() const
    {
        return m_world->RecordTexts(Record::Kind::kPapyrusCall);
    }
    // The console lines as they were handed over, with quotes and blanks intact, for tests where
    // the exact spelling matters.
    [[nodiscard]] std::vector<std::string> ConsoleLines() const
    {
        return m_world->RecordTexts(Record::Kind::kConsoleLine);
    }

    LogCapture m_log;
    hostgame::World* m_world = nullptr;
};

// --- the script call ------------------------------------------------------------------------

using PapyrusCallbackExTest = GameTest;

TEST_F(PapyrusCallbackExTest, RunsTheWorkedExampleAfterLoggingIt)
{
    // Filled in by the listener at the moment the console line is recorded. The final lists alone
    // could not show whether logging or running came first.
    std::size_t linesLoggedBeforeRun = 0;
    m_world->SetListener([&](const Record& a_record) {
        if (a_record.kind == Record::Kind::kConsoleLine) {
            linesLoggedBeforeRun = m_log.Lines().size();
        }
    });
    const char* line = R"(CGF "KestrovaReceiverScript.OnExecuteRoute" 35.000000 30.000000)";

    EXPECT_TRUE(PapyrusCallbackEx("OnExecuteRoute", "35.000000 30.000000", true));

    EXPECT_EQ(ConsoleLines(), std::vector<std::string>{line});
    EXPECT_EQ(Papyrus(), std::vector<std::string>{"KestrovaReceiverScript.OnExecuteRoute 35.000000 30.000000"});
    EXPECT_EQ(m_log.Lines(), std::vector{Info(std::string("PapyrusCallbackEx   -->    Executing console command = ") + line)});
    // One line was already in the log when the command ran; 0 would mean that the command ran
    // before it was logged.
    EXPECT_EQ(linesLoggedBeforeRun, 1U);
}

// Each case breaks one condition and keeps the other three: empty script name, empty function,
// empty arguments, event switched off. A refusal therefore points to that single condition.
TEST_F(PapyrusCallbackExTest, FailedPreconditionRunsAndLogsNothing)
{
    struct Case {
        const char* script;
        const char* function;
        const char* arguments;
        bool enabled;
    };
    for (const Case& c : {Case{"", "OnCancel", "1 2", true}, Case{"KestrovaReceiverScript", "", "1 2", true},
                          Case{"KestrovaReceiverScript", "OnCancel", "", true},
                          Case{"KestrovaReceiverScript", "OnCancel", "1 2", false}}) {
        SCOPED_TRACE(std::string(c.script) + "|" + c.function + "|" + c.arguments);
        // Set in each round, because the first case leaves the name empty and the later ones need
        // a valid name to test their own condition.
        PluginSettings.sScriptName.Set(c.script);
        EXPECT_FALSE(PapyrusCallbackEx(c.function, c.arguments, c.enabled));
        // Nothing is cleared between the rounds, so output from an earlier case would show up here
        // as well.
        EXPECT_TRUE(m_world->Records().empty());
        EXPECT_TRUE(m_log.Lines().empty());
    }
}

// Also pins down that arguments are passed on untouched: " 2  3 " follows the one separating
// blank, which gives two blanks before the 2 and leaves the trailing blank in place.
TEST_F(PapyrusCallbackExTest, ScriptNameChangedBetweenCallsAppliesToTheNextCall)
{
    PapyrusCallbackEx("OnCancel", "1", true);
    PluginSettings.sScriptName.Set("My Receiver");
    PapyrusCallbackEx("OnCancel", " 2  3 ", true);

    EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{R"(CGF "KestrovaReceiverScript.OnCancel" 1)",
                                                         R"(CGF "My Receiver.OnCancel"  2  3 )"}));
}

// --- the twelve star map sinks --------------------------------------------------------------

class StarMapSinkTest : public GameTest, public ::testing::WithParamInterface<testing::StarMapSinkCase> {};

// The data text carries a unit, "12.5 LY"; the number in front is taken and written with six
// decimals, so the payload is 75.000000 12.500000.
TEST_P(StarMapSinkTest, ForwardsTheFuelPayloadToItsFunction)
{
    ShowStarMap("75", "12.5 LY");
    ASSERT_TRUE(m_world->DeliverEvent(GetParam().eventName));
    EXPECT_EQ(Papyrus(), std::vector<std::string>{std::string("KestrovaReceiverScript.") +
                                                  GetParam().papyrusFunction + " 75.000000 12.500000"});
}

// The star map stays closed here, yet the first call is still forwarded. The second has an empty
// script name and is not, so a single script call remains while both return kContinue.
TEST_P(StarMapSinkTest, ContinuesTheEventWhetherForwardedOrNot)
{
    EXPECT_EQ(GetParam().process(), RE::BSEventNotifyControl::kContinue);
    PluginSettings.sScriptName.Set("");
    EXPECT_EQ(GetParam().process(), RE::BSEventNotifyControl::kContinue);
    EXPECT_EQ(Papyrus().size(), 1U);
}

// The Papyrus function name becomes the test's name, so it has to be unique among the cases and
// hold only letters, digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(TwelveEvents, StarMapSinkTest, ::testing::ValuesIn(testing::kStarMapSinkCases),
                         [](const auto& a_info) { return std::string(a_info.param.papyrusFunction); });

using StarMapForwardingTest = GameTest;

TEST_F(StarMapForwardingTest, EventSwitchedOffRunsNothingButStillReadsTheMeter)
{
    PluginSettings.bOnCancel.store(false);

    ASSERT_TRUE(m_world->DeliverEvent("StarMapMenu_OnCancel"));
    EXPECT_TRUE(ConsoleLines().empty());
    // The two errors, one for each variable, prove that both readings were attempted although no
    // console line ran.
    EXPECT_EQ(m_log.Lines(), (std::vector{Error(kNoMenu), Error(kNoMenu)}));

    // Another event has its own switch, still on, so it is forwarded; with the star map closed
    // both values are -1.
    ASSERT_TRUE(m_world->DeliverEvent("StarMapMenu_OnClearRoute"));
    EXPECT_EQ(Papyrus(), std::vector<std::string>{"KestrovaReceiverScript.OnClearRoute -1 -1"});
}

// The second event must show 40, not the earlier 75, and the removed data variable turns into -1
// by itself without spoiling the amount beside it.
TEST_F(StarMapForwardingTest, EachEventReadsTheMeterAnew)
{
    ShowStarMap("75", "12.5");
    m_world->DeliverEvent("StarMapMenu_MarkerGroupEntryClicked");
    m_world->SetVariable(kStarMap, kFuelAmountPath, MovieVariable::String("40"));
    m_world->UnsetVariable(kStarMap, kFuelDataPath);
    m_world->DeliverEvent("StarMapMenu_ExecuteRoute");

    EXPECT_EQ(Papyrus(), (std::vector<std::string>{"KestrovaReceiverScript.OnMarkerGroupEntryClicked 75.000000 12.500000",
                                                   "KestrovaReceiverScript.OnExecuteRoute 40.000000 -1"}));
}

// Every callback the game calls is declared not to throw; the guard inside is tested on its own.
static_assert(noexcept(KestrovaStarMapMenu_OnCancelClass::GetSingleton()->ProcessEvent(
    Events::StarMapMenu_OnCancel{}, nullptr)));
// The operand of noexcept is not evaluated, so the null arguments here are never passed to
// anything.
static_assert(noexcept(Execute_KestrovaRequestCallback(nullptr, nullptr, nullptr, nullptr, nullptr,
                                                       nullptr, nullptr, nullptr)));
static_assert(noexcept(HandleOnPostDataLoad(nullptr)));
static_assert(noexcept(LoadPlugin(nullptr)));

// --- the fuel request command ---------------------------------------------------------------

using InstallCommandTest = GameTest;

TEST_F(InstallCommandTest, TakesOverTheSetSubgraphToDebugEntryInPlace)
{
    // A world without the plug-in's command, to see the entry as the game made it.
    m_world = &hostgame::CreateWorld({});
    const auto table = m_world->CommandTable();
    const auto* original = m_world->FindCommand("SetSubgraphToDebug");
    ASSERT_NE(original, nullptr);
    // The position is kept because the installation renames the entry, after which a search for
    // the old name finds nothing.
    const std::ptrdiff_t index = original - table.data();
    // A copy, not a reference: the entry is overwritten in place, and the old values are needed
    // for the comparison below.
    const RE::Script::SCRIPT_FUNCTION before = *original;

    ASSERT_TRUE(Install_Command_KestrovaPapyrusCallback());

    EXPECT_EQ(m_world->FindCommand("SetSubgraphToDebug"), nullptr);
    const RE::Script::SCRIPT_FUNCTION& taken = m_world->CommandTable()[static_cast<std::size_t>(index)];
    EXPECT_STREQ(taken.functionName, "KestrovaRequestCallback");
    EXPECT_STREQ(taken.shortName, "");
    EXPECT_STREQ(taken.helpString, "");
    // Compares the addresses, not the text: both fields point to the same empty string.
    EXPECT_EQ(taken.shortName, taken.helpString);
    EXPECT_EQ(taken.referenceFunction, 0);
    EXPECT_EQ(taken.paramCount, 1);
    EXPECT_EQ(taken.executeFunction, &Execute_KestrovaRequestCallback);
    EXPECT_EQ(taken.params, KestrovaRequestCallbackParams);
    // The remaining fields keep the game's values, which shows that the entry is edited rather
    // than replaced as a whole.
    EXPECT_EQ(taken.output, before.output);
    EXPECT_EQ(std::memcmp(taken.gameData, before.gameData, sizeof(before.gameData)), 0);

    EXPECT_STREQ(KestrovaRequestCallbackParams[0].paramName, "menu_var_script_func");
    EXPECT_EQ(KestrovaRequestCallbackParams[0].paramType, 0U);
    // The parameter is optional; the NoParameter case below expects a bare command to reach the
    // handler and get its own error message.
    EXPECT_EQ(KestrovaRequestCallbackParams[0].optional, 1U);

    const std::vector<LogLine> lines = m_log.Lines();
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0].level, spdlog::level::info);
    // The address differs from run to run, so only the text before it is compared.
    EXPECT_TRUE(lines[0].text.starts_with("GetFirstConsoleCommand: info: found first console command at address = "));
    EXPECT_EQ(lines[1], Info("Install_Command_KestrovaPapyrusCallback: info: KestrovaRequestCallback command registered."));
}

TEST_F(InstallCommandTest, MissingEntryIsReportedInTheLogAndTheConsole)
{
    m_world = &hostgame::CreateWorld({.noUi = false, .noSetSubgraphToDebug = true});
    // A copy of the whole table, so that the byte comparison below would reveal a change to any
    // entry, not just to the one looked for.
    const std::vector<RE::Script::SCRIPT_FUNCTION> before(m_world->CommandTable().begin(),
                                                         m_world->CommandTable().end());

    EXPECT_FALSE(Install_Command_KestrovaPapyrusCallback());

    EXPECT_EQ(m_world->FindCommand("KestrovaRequestCallback"), nullptr);
    // Has to stop the test on a mismatch, since memcmp reads before.size() entries from both
    // tables.
    ASSERT_EQ(m_world->CommandTable().size(), before.size());
    EXPECT_EQ(std::memcmp(m_world->CommandTable().data(), before.data(), before.size() * sizeof(before[0])), 0);
    EXPECT_EQ(m_log.Lines().back(),
              Error("Install_Command_KestrovaPapyrusCallback: error: KestrovaRequestCallback command couldn't be registered."));
    // The failure also has to reach the player's console, as a printed message and not as a
    // command that is run.
    EXPECT_EQ(m_world->RecordTexts(Record::Kind::kConsolePrint),
              std::vector<std::string>{"ERROR: Install_Command_KestrovaPapyrusCallback command 'KestrovaRequestCallback' couldn't be registered. This command will not work."});
}

// SetUp has already installed the command, so SetSubgraphToDebug is gone from the table and the
// search fails. The records were cleared after that, so the one printed error comes from this
// second attempt.
TEST_F(InstallCommandTest, SecondInstallationFindsNoEntryAndKeepsTheFirst)
{
    EXPECT_FALSE(Install_Command_KestrovaPapyrusCallback());
    EXPECT_NE(m_world->FindCommand("KestrovaRequestCallback"), nullptr);
    EXPECT_EQ(m_world->RecordTexts(Record::Kind::kConsolePrint).size(), 1U);
}

// One console line with its expected reply and the complete log it must leave, in order.
struct RequestCase {
    const char* name;
    std::string consoleLine;
    const char* reply;  // arguments of OnRequestedCallback, or null for no reply
    std::vector<LogLine> log;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in its messages
// instead of the bytes of the struct.
void PrintTo(const RequestCase& a_case, std::ostream* a_out) { *a_out << a_case.name; }

// The detected word is logged in lower case however it was typed, so FUELCONSUMPTION and
// FuelConsumption share this line.
const std::string kAmountLine = "KestrovaPapyrusCallback   ->   detected parameter = 'fuelconsumption'";
const std::string kDataLine = "KestrovaPapyrusCallback   ->   detected parameter = 'maxfuelrange'";
// Followed by the parameter as typed, blanks and capitals included, but after any cut to 150
// bytes.
const std::string kAccepted = "KestrovaPapyrusCallback   ->   ";
const std::string kReplyLine = "KestrovaRequestedCallback   -->    Executing console command = CGF \"KestrovaReceiverScript.OnRequestedCallback\" ";
const std::string kTooShort = "KestrovaPapyrusCallback   ->   CommandParameter is too short.";
// Both lengths lie above the 150 bytes the handler keeps, so each gives a warning that names the
// original length.
const std::string k200(200, 'f');
const std::string k255(255, 'm');

// The cases fix these rules: fewer than two bytes is an error without a reply, so "a" fails and
// "ab" is answered; a word counts only as a whole, in any case, so "fuel" and " maxfuelrange" get
// -1; anything over 150 bytes is cut with a warning first. The log order is warning, accepted
// parameter, detected word, reply.
std::vector<RequestCase> RequestCases()
{
    const std::string cut200 = k200.substr(0, 150);
    const std::string cut255 = k255.substr(0, 150);
    return {
        {"WorkedExample", "KestrovaRequestCallback MaxFuelRange", "30.000000",
         {Info(kAccepted + "MaxFuelRange"), Info(kDataLine), Info(kReplyLine + "30.000000")}},
        {"LowerCase", "KestrovaRequestCallback fuelconsumption", "4.500000",
         {Info(kAccepted + "fuelconsumption"), Info(kAmountLine), Info(kReplyLine + "4.500000")}},
        {"MixedCase", "KestrovaRequestCallback FuelConsumption", "4.500000",
         {Info(kAccepted + "FuelConsumption"), Info(kAmountLine), Info(kReplyLine + "4.500000")}},
        {"UpperCase", "KestrovaRequestCallback FUELCONSUMPTION", "4.500000",
         {Info(kAccepted + "FUELCONSUMPTION"), Info(kAmountLine), Info(kReplyLine + "4.500000")}},
        {"PartOfAWord", "KestrovaRequestCallback fuel", "-1",
         {Info(kAccepted + "fuel"), Info(kReplyLine + "-1")}},
        {"LeadingBlank", "KestrovaRequestCallback \" maxfuelrange\"", "-1",
         {Info(kAccepted + " maxfuelrange"), Info(kReplyLine + "-1")}},
        {"TrailingBlank", "KestrovaRequestCallback \"maxfuelrange \"", "-1",
         {Info(kAccepted + "maxfuelrange "), Info(kReplyLine + "-1")}},
        {"OneLetter", "KestrovaRequestCallback a", nullptr, {Error(kTooShort)}},
        {"TwoLetters", "KestrovaRequestCallback ab", "-1", {Info(kAccepted + "ab"), Info(kReplyLine + "-1")}},
        {"UnknownWord", "KestrovaRequestCallback abc", "-1", {Info(kAccepted + "abc"), Info(kReplyLine + "-1")}},
        {"NoParameter", "KestrovaRequestCallback", nullptr, {Error(kTooShort)}},
        {"EmptyParameter", "KestrovaRequestCallback \"\"", nullptr, {Error(kTooShort)}},
        {"Bytes200", "KestrovaRequestCallback " + k200, "-1",
         {Warn("Execute_KestrovaRequestCallback: warning: parameter of 200 bytes cut to its first 150 bytes."),
          Info(kAccepted + cut200), Info(kReplyLine + "-1")}},
        {"Bytes255", "KestrovaRequestCallback " + k255, "-1",
         {Warn("Execute_KestrovaRequestCallback: warning: parameter of 255 bytes cut to its first 150 bytes."),
          Info(kAccepted + cut255), Info(kReplyLine + "-1")}},
    };
}

class RequestTest : public GameTest, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(RequestTest, AnswersThroughOnRequestedCallback)
{
    // The two readings differ, so a reply of 4.500000 or 30.000000 tells which variable was read.
    ShowStarMap("4.5", "30");
    m_world->RunConsoleLine(GetParam().consoleLine);

    const std::vector<std::string> calls = Papyrus();
    if (GetParam().reply == nullptr) {
        EXPECT_TRUE(calls.empty());
    } else {
        EXPECT_EQ(calls, std::vector<std::string>{std::string("KestrovaReceiverScript.OnRequestedCallback ") +
                                                  GetParam().reply});
    }
    // Compares the whole log, so an additional or missing line fails the case just as a wrong one
    // does.
    EXPECT_EQ(m_log.Lines(), GetParam().log);
}

INSTANTIATE_TEST_SUITE_P(Words, RequestTest, ::testing::ValuesIn(RequestCases()),
                         [](const auto& a_info) { return std::string(a_info.param.name); });

using RequestReadingTest = GameTest;

TEST_F(RequestReadingTest, UnreadableReadingsAnswerMinusOneOrTheMarker)
{
    m_world->RunConsoleLine("KestrovaRequestCallback maxfuelrange");  // star map closed
    EXPECT_EQ(Papyrus(), std::vector<std::string>{"KestrovaReceiverScript.OnRequestedCallback -1"});

    // Two ways to be unreadable: the empty amount is answered with -1, while "LY 12" has text that
    // does not begin with a number and is answered with stof_exception. ShowStarMap also drops the
    // reply recorded above.
    ShowStarMap("", "LY 12");
    m_world->RunConsoleLine("KestrovaRequestCallback maxfuelrange");
    m_world->RunConsoleLine("KestrovaRequestCallback fuelconsumption");

    EXPECT_EQ(Papyrus(), (std::vector<std::string>{"KestrovaReceiverScript.OnRequestedCallback stof_exception",
                                                   "KestrovaReceiverScript.OnRequestedCallback -1"}));
}

// Unlike PapyrusCallbackEx, which refuses an empty script name, the request path still runs its
// line, and the quoted name then begins with the dot.
TEST_F(RequestReadingTest, EmptyScriptNameStillReplies)
{
    PluginSettings.sScriptName.Set("");
    m_world->RunConsoleLine("KestrovaRequestCallback xy");
    EXPECT_EQ(ConsoleLines().back(), R"(CGF ".OnRequestedCallback" -1)");
}

// Calls the handler directly, because the console does not show its return value: false when it
// stops before replying, true when a reply ran, even if that reply is -1.
TEST_F(RequestReadingTest, HandlerResultTellsWhetherAReplyRan)
{
    RE::Script::ParsedParameters block{};
    block.textLength = 1;
    block.text[0] = 'a';
    EXPECT_FALSE(Execute_KestrovaRequestCallback(KestrovaRequestCallbackParams, &block, nullptr, nullptr,
                                                 nullptr, nullptr, nullptr, nullptr));
    block.textLength = 255;
    // Fills the whole buffer and leaves no terminating zero in it, so the handler has to go by
    // textLength.
    std::memset(block.text, 'z', sizeof(block.text));
    EXPECT_TRUE(Execute_KestrovaRequestCallback(KestrovaRequestCallbackParams, &block, nullptr, nullptr,
                                                nullptr, nullptr, nullptr, nullptr));
    // Without a parameter block the handler returns false, as it does for a parameter that is too
    // short.
    EXPECT_FALSE(Execute_KestrovaRequestCallback(KestrovaRequestCallbackParams, nullptr, nullptr, nullptr,
                                                 nullptr, nullptr, nullptr, nullptr));
}

}  // namespace
}  // namespace kestrova
