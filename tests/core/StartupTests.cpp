// The post-data-load start-up against the stand-in game, in one process: the settings file, the
// fourteen registrations in their order, the command installed last.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "REL/Relocation.h"
#include "SFSE/Interfaces.h"
#include "bridge/StarMapSinks.h"
#include "core/Startup.h"
#include "game/Services.h"
#include "hostgame/World.h"
#include "settings/SaveLoadSink.h"
#include "starmap/MenuTracking.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using testing::Error;
using testing::Info;
using testing::LogCapture;
using testing::LogLine;
using testing::Warn;

// Relative, so it follows the working directory. The tests need a folder of their own, since SetUp
// deletes the settings file found here.
const fs::path kPluginFolder = fs::path("Data") / "SFSE" / "Plugins";
const fs::path kIniFile = kPluginFolder / "Kestrova.ini";
const std::string kCreating = "Kestrova   -->   HandleOnPostDataLoad: Kestrova.ini couldn't be found. Creating one...";
const std::string kCouldNotCreate = "Kestrova   -->   HandleOnPostDataLoad: Kestrova.ini couldn't be found and couldn't create one. Continuing with the default settings...";

void SendMessage(std::uint32_t a_type)
{
    SFSE::MessagingInterface::Message message{"SFSE", a_type, 0, nullptr};
    HandleOnPostDataLoad(&message);
}

// Binary mode keeps "\r\n" as two bytes, which the byte-for-byte comparisons need. A file that
// cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& a_path)
{
    std::ifstream in(a_path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so it is flushed and closed when the statement ends and the start-up
// that follows reads the finished file.
void WriteFile(const fs::path& a_path, const std::string& a_bytes)
{
    std::ofstream(a_path, std::ios::binary | std::ios::trunc) << a_bytes;
}

// The file's non-blank lines, line ends stripped.
std::vector<std::string> Lines(const std::string& a_text)
{
    // Splitting at '\n' leaves the '\r' of a Windows line end behind, hence the strip below:
    // "a\r\n\r\nb" gives "a" and "b". A line holding only '\r' becomes empty and is dropped too.
    std::vector<std::string> lines;
    std::istringstream in(a_text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fresh world has no registrations and no installed command, so a test sees only what
        // its own start-up did.
        m_world = &hostgame::CreateWorld({});
        // Makes each test begin as a first start. A file that is already absent is no error here.
        fs::remove(kIniFile);
    }

    [[nodiscard]] std::vector<std::string> RegisteredEvents() const
    {
        // Keeps the order of registration and any repeats, so comparing the result checks order
        // and count as well as names.
        std::vector<std::string> names;
        for (const hostgame::SinkRegistration& registration : m_world->SinkRegistrations()) {
            names.push_back(registration.eventName);
        }
        return names;
    }

    // Built with the fixture, before SetUp runs, so one capture covers the whole test body; a test
    // that starts up more than once clears it in between.
    LogCapture m_log;
    hostgame::World* m_world = nullptr;
};

// The twelve star map events, then save and load, then the menu event. The menu event must stay
// last: the test without a UI object gets its expected list by dropping the final element.
const std::vector<std::string> kRegistrationOrder = {
    "StarMapMenu_LandingInputInProgress", "StarMapMenu_MarkerGroupContainerVisibilityChanged",
    "StarMapMenu_MarkerGroupEntryClicked", "StarMapMenu_MarkerGroupEntryHoverChanged",
    "StarMapMenu_ShowRealCursor", "StarMapMenu_QuickSelectChange", "StarMapMenu_OnHintButtonClicked",
    "StarMapMenu_Galaxy_FocusSystem", "StarMapMenu_OnCancel", "StarMapMenu_OnClearRoute",
    "StarMapMenu_OnOutpostEntrySelected", "StarMapMenu_ExecuteRoute", "SaveLoadEvent",
    "MenuOpenCloseEvent"};

// The messages go through one after another without clearing the log, so a single line from any of
// them fails the checks that follow, the null message's included.
TEST_F(StartupTest, MessagesOtherThanPostDataLoadDoNothing)
{
    for (const std::uint32_t type : {0U, 1U, 3U, 4U, 0xFFFFFFFFU}) {
        SCOPED_TRACE(type);
        SendMessage(type);
        EXPECT_TRUE(m_log.Lines().empty());
        EXPECT_TRUE(m_world->SinkRegistrations().empty());
        EXPECT_FALSE(fs::exists(kIniFile));
        EXPECT_EQ(m_world->FindCommand("KestrovaRequestCallback"), nullptr);
    }
    HandleOnPostDataLoad(nullptr);
    EXPECT_TRUE(m_log.Lines().empty());
}

TEST_F(StartupTest, RegistersTheFourteenSinksInOrderThenInstallsTheCommand)
{
    SendMessage(SFSE::MessagingInterface::kPostDataLoad);

    EXPECT_EQ(RegisteredEvents(), kRegistrationOrder);
    // The game receives each sink as its SinkBase address.
    const std::vector<const RE::BSTEventDetail::SinkBase*> expectedSinks = {
        KestrovaStarMapMenu_LandingInputInProgressClass::GetSingleton(),
        KestrovaStarMapMenu_MarkerGroupContainerVisibilityChangedClass::GetSingleton(),
        KestrovaStarMapMenu_MarkerGroupEntryClickedClass::GetSingleton(),
        KestrovaStarMapMenu_MarkerGroupEntryHoverChangedClass::GetSingleton(),
        KestrovaStarMapMenu_ShowRealCursorClass::GetSingleton(),
        KestrovaStarMapMenu_QuickSelectChangeClass::GetSingleton(),
        KestrovaStarMapMenu_OnHintButtonClickedClass::GetSingleton(),
        KestrovaStarMapMenu_Galaxy_FocusSystemClass::GetSingleton(),
        KestrovaStarMapMenu_OnCancelClass::GetSingleton(),
        KestrovaStarMapMenu_OnClearRouteClass::GetSingleton(),
        KestrovaStarMapMenu_OnOutpostEntrySelectedClass::GetSingleton(),
        KestrovaStarMapMenu_ExecuteRouteClass::GetSingleton(),
        KestrovaSaveLoadEventClass::GetSingleton(),
        KestrovaMenuOpenCloseEventClass::GetSingleton()};
    // Names alone would not show a sink registered for another sink's event. Comparing the
    // addresses position by position ties each singleton to its place in the order.
    std::vector<const RE::BSTEventDetail::SinkBase*> sinks;
    for (const hostgame::SinkRegistration& registration : m_world->SinkRegistrations()) {
        sinks.push_back(static_cast<const RE::BSTEventDetail::SinkBase*>(registration.sink));
    }
    EXPECT_EQ(sinks, expectedSinks);
    EXPECT_NE(m_world->FindCommand("KestrovaRequestCallback"), nullptr);

    const std::vector<LogLine> lines = m_log.Lines();
    // A fatal check, because the lines below are indexed. The third is matched by its beginning
    // only, as it ends in an address that differs between runs.
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[0], Info("HandleOnPostDataLoad_kPostDataLoad"));
    EXPECT_EQ(lines[1], Warn(kCreating));
    EXPECT_TRUE(lines[2].text.starts_with("GetFirstConsoleCommand: info: found first console command at address = "));
    EXPECT_EQ(lines[3], Info("Install_Command_KestrovaPapyrusCallback: info: KestrovaRequestCallback command registered."));
}

TEST_F(StartupTest, FirstStartCreatesTheFileWithItsKeysInOrder)
{
    SendMessage(SFSE::MessagingInterface::kPostDataLoad);

    // Lines drops blank lines and line ends, so this fixes the sections, keys, defaults and their
    // order but not the spacing between them.
    EXPECT_EQ(Lines(ReadFile(kIniFile)),
              (std::vector<std::string>{"[Papyrus]", "sScriptName=KestrovaReceiverScript", "[Events]",
                                        "bLandingInputInProgress=1", "bMarkerGroupContainerVisibilityChanged=1",
                                        "bMarkerGroupEntryClicked=1", "bMarkerGroupEntryHoverChanged=1",
                                        "bShowRealCursor=1", "bQuickSelectChange=1", "bOnHintButtonClicked=1",
                                        "bGalaxyFocusSystem=1", "bOnCancel=1", "bOnClearRoute=1",
                                        "bOnOutpostEntrySelected=1", "bExecuteRoute=1", "bSaveLoadEvent=1"}));
    for (const LogLine& line : m_log.Lines()) {
        EXPECT_NE(line.text, kCouldNotCreate);
    }
}

TEST_F(StartupTest, ExistingFileIsLeftByteForByte)
{
    // The empty file shows that existence decides, not content. The other two lack most keys and
    // differ in line ends and spacing, so filling in defaults or rewriting the file would show.
    for (const std::string& content : {std::string(), std::string("[Events]\r\nbOnCancel=0\r\n"),
                                       std::string("; mine\nsScriptName = Other\n")}) {
        SCOPED_TRACE(content);
        // Each round needs its own world: in a shared one the second round would count 28
        // registrations instead of 14. The log is cleared for the same reason.
        m_world = &hostgame::CreateWorld({});
        m_log.Clear();
        WriteFile(kIniFile, content);

        SendMessage(SFSE::MessagingInterface::kPostDataLoad);

        EXPECT_EQ(ReadFile(kIniFile), content);
        for (const LogLine& line : m_log.Lines()) {
            EXPECT_NE(line.level, spdlog::level::warn) << line;
        }
        EXPECT_EQ(RegisteredEvents().size(), 14U);
    }
}

TEST_F(StartupTest, MissingPluginFolderGivesBothWarningsAndStartUpGoesOn)
{
    // The address library is read before its folder goes away.
    static_cast<void>(REL::address_of_id(game::ids::GameUI));
    const fs::path aside = "Data-aside";
    // With the whole folder renamed, the settings file can be neither found nor created, which
    // leads to the second warning.
    fs::rename("Data", aside);

    SendMessage(SFSE::MessagingInterface::kPostDataLoad);

    // Put back before the first assertion: ASSERT_GE leaves the test at once when it fails, and
    // later tests would then find no Data folder.
    fs::rename(aside, "Data");
    const std::vector<LogLine> lines = m_log.Lines();
    ASSERT_GE(lines.size(), 3U);
    EXPECT_EQ(lines[1], Warn(kCreating));
    EXPECT_EQ(lines[2], Warn(kCouldNotCreate));
    EXPECT_EQ(RegisteredEvents(), kRegistrationOrder);
    EXPECT_NE(m_world->FindCommand("KestrovaRequestCallback"), nullptr);
}

TEST_F(StartupTest, WithoutUiObjectTheMenuSinkIsSkippedAndTheRestGoesOn)
{
    // Replaces the world made by SetUp, so m_world must be reassigned or the checks would look at
    // the old one.
    m_world = &hostgame::CreateWorld({.noUi = true, .noSetSubgraphToDebug = false});

    SendMessage(SFSE::MessagingInterface::kPostDataLoad);

    // Thirteen names: all but the menu event, which ends the list.
    const std::vector<std::string> withoutMenuSink(kRegistrationOrder.begin(), kRegistrationOrder.end() - 1);
    EXPECT_EQ(RegisteredEvents(), withoutMenuSink);
    EXPECT_NE(m_world->FindCommand("KestrovaRequestCallback"), nullptr);
    // Index 2 follows the start-up line and the warning about creating the file. at() throws on a
    // shorter log, which fails the test instead of reading past the end.
    EXPECT_EQ(m_log.Lines().at(2),
              Error("HandleOnPostDataLoad: error: GameUI is nullptr, KestrovaMenuOpenCloseEventClass not registered."));
}

// Both messages go to the same world, so the second start-up meets the settings file, the
// registrations and the command left by the first.
TEST_F(StartupTest, SecondPostDataLoadRegistersAgainAndReportsTheCommandMissing)
{
    SendMessage(SFSE::MessagingInterface::kPostDataLoad);
    const std::string created = ReadFile(kIniFile);
    m_log.Clear();

    SendMessage(SFSE::MessagingInterface::kPostDataLoad);

    // Registrations are not filtered for duplicates: the full list of 14 appears twice, 28 in all,
    // with the second run wholly after the first.
    std::vector<std::string> twice = kRegistrationOrder;
    twice.insert(twice.end(), kRegistrationOrder.begin(), kRegistrationOrder.end());
    EXPECT_EQ(RegisteredEvents(), twice);
    EXPECT_EQ(ReadFile(kIniFile), created);
    // The failed second installation leaves the command from the first one in place.
    EXPECT_NE(m_world->FindCommand("KestrovaRequestCallback"), nullptr);
    const std::vector<LogLine> lines = m_log.Lines();
    // One line fewer than on a first start, as the file exists and no creation warning comes. The
    // middle line is counted but its text is not checked.
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0], Info("HandleOnPostDataLoad_kPostDataLoad"));
    EXPECT_EQ(lines[2], Error("Install_Command_KestrovaPapyrusCallback: error: KestrovaRequestCallback command couldn't be registered."));
    // The failure is also printed to the game's console, exactly once across both start-ups, so
    // the successful first installation prints nothing there.
    EXPECT_EQ(m_world->RecordTexts(hostgame::Record::Kind::kConsolePrint),
              std::vector<std::string>{"ERROR: Install_Command_KestrovaPapyrusCallback command 'KestrovaRequestCallback' couldn't be registered. This command will not work."});
}

}  // namespace
}  // namespace kestrova
