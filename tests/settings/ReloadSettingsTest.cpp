// The reload of Kestrova.ini into the settings record, and reading the record while it runs.

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "settings/Settings.h"

namespace kestrova::testing {
namespace {

using kestrova::PluginSettings;
using kestrova::PluginSettingsRecord;

// The switch keys in file order, with their fields.
struct Switch {
    const char* key;
    std::atomic<bool> PluginSettingsRecord::*field;
};
const std::array<Switch, 13> kSwitches{{
    {"bLandingInputInProgress", &PluginSettingsRecord::bLandingInputInProgress},
    {"bMarkerGroupContainerVisibilityChanged", &PluginSettingsRecord::bMarkerGroupContainerVisibilityChanged},
    {"bMarkerGroupEntryClicked", &PluginSettingsRecord::bMarkerGroupEntryClicked},
    {"bMarkerGroupEntryHoverChanged", &PluginSettingsRecord::bMarkerGroupEntryHoverChanged},
    {"bShowRealCursor", &PluginSettingsRecord::bShowRealCursor},
    {"bQuickSelectChange", &PluginSettingsRecord::bQuickSelectChange},
    {"bOnHintButtonClicked", &PluginSettingsRecord::bOnHintButtonClicked},
    {"bGalaxyFocusSystem", &PluginSettingsRecord::bGalaxyFocusSystem},
    {"bOnCancel", &PluginSettingsRecord::bOnCancel},
    {"bOnClearRoute", &PluginSettingsRecord::bOnClearRoute},
    {"bOnOutpostEntrySelected", &PluginSettingsRecord::bOnOutpostEntrySelected},
    {"bExecuteRoute", &PluginSettingsRecord::bExecuteRoute},
    {"bSaveLoadEvent", &PluginSettingsRecord::bSaveLoadEvent},
}};

struct Expected {
    std::string scriptName = "KestrovaReceiverScript";
    std::vector<std::string> offKeys;  // the switches that must read false; all others true
};

// The fourteen lines a reload must write for a_expected, in order.
std::vector<LogLine> ReloadLines(const Expected& a_expected)
{
    std::vector<LogLine> lines{
        Info("Kestrova   -->   ReloadSettings: loaded sScriptName -> " + a_expected.scriptName)};
    for (const Switch& s : kSwitches) {
        const bool off = std::find(a_expected.offKeys.begin(), a_expected.offKeys.end(), s.key) !=
                         a_expected.offKeys.end();
        lines.push_back(Info(std::string("Kestrova   -->   ReloadSettings: loaded ") + s.key + " -> " +
                             (off ? "false" : "true")));
    }
    return lines;
}

void ExpectRecord(const Expected& a_expected)
{
    EXPECT_EQ(PluginSettings.sScriptName.Get(), a_expected.scriptName);
    for (const Switch& s : kSwitches) {
        const bool off = std::find(a_expected.offKeys.begin(), a_expected.offKeys.end(), s.key) !=
                         a_expected.offKeys.end();
        EXPECT_EQ((PluginSettings.*s.field).load(), !off) << s.key;
    }
}

std::string EverySwitch(const char* a_value)
{
    std::string text = "[Papyrus]\r\nsScriptName=Zeroed\r\n[Events]\r\n";
    for (const Switch& s : kSwitches) {
        text += std::string(s.key) + "=" + a_value + "\r\n";
    }
    return text;
}

// Puts every field away from its default, so a reload that keeps an old value shows.
void SetEveryFieldOffDefault()
{
    PluginSettings.sScriptName.Set("Stale");
    for (const Switch& s : kSwitches) {
        (PluginSettings.*s.field).store(false);
    }
}

class ReloadSettingsTest : public ReadoutTest {
protected:
    void TearDown() override
    {
        // Later tests in the same process start from the defaults again.
        std::filesystem::remove(SettingsFilePath());
        kestrova::ReloadSettings();
        ReadoutTest::TearDown();
    }
};

TEST_F(ReloadSettingsTest, EveryFieldComesFromTheFileOrItsDefault)
{
    struct Case {
        const char* name;
        std::optional<std::string> file;  // nothing: no file at all
        Expected expected;
    };
    std::vector<Case> cases;
    cases.push_back({"no file", std::nullopt, {}});
    cases.push_back({"empty file", "", {}});
    cases.push_back({"partial file",
                     "[Papyrus]\nsScriptName=MyReceiver\n[Events]\nbOnCancel=0\nbExecuteRoute=false\n",
                     {"MyReceiver", {"bOnCancel"}}});
    cases.push_back({"every switch off", EverySwitch("0"),
                     {"Zeroed", {"bLandingInputInProgress", "bMarkerGroupContainerVisibilityChanged",
                                 "bMarkerGroupEntryClicked", "bMarkerGroupEntryHoverChanged",
                                 "bShowRealCursor", "bQuickSelectChange", "bOnHintButtonClicked",
                                 "bGalaxyFocusSystem", "bOnCancel", "bOnClearRoute",
                                 "bOnOutpostEntrySelected", "bExecuteRoute", "bSaveLoadEvent"}}});
    cases.push_back({"other values mean true", EverySwitch("00"), {"Zeroed", {}}});
    cases.push_back({"300-character script name",
                     "[Papyrus]\nsScriptName=" + std::string(300, 'S') + "\n",
                     {std::string(254, 'S'), {}}});
    cases.push_back({"empty script name", "[Papyrus]\nsScriptName=\n", {}});
    cases.push_back({"letter case kept", "[Papyrus]\nsScriptName=mixedCASE_Script\n",
                     {"mixedCASE_Script", {}}});
    cases.push_back({"key in the wrong section",
                     "[Papyrus]\nsScriptName=R\nbOnCancel=0\n[Events]\nbExecuteRoute=0\n",
                     {"R", {"bExecuteRoute"}}});
    cases.push_back({"script name under Events",
                     "[Events]\nsScriptName=Misplaced\nbOnClearRoute=0\n", {"KestrovaReceiverScript", {"bOnClearRoute"}}});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(SettingsFilePath());
        if (c.file) {
            WriteFile(SettingsFilePath(), *c.file);
        }
        SetEveryFieldOffDefault();
        m_log.Clear();

        kestrova::ReloadSettings();

        ExpectRecord(c.expected);
        EXPECT_EQ(m_log.Lines(), ReloadLines(c.expected));
    }
}

TEST_F(ReloadSettingsTest, ASwitchTurnedOffComesBackOn)
{
    WriteFile(SettingsFilePath(), "[Events]\nbOnCancel=0\n");
    kestrova::ReloadSettings();
    EXPECT_FALSE(PluginSettings.bOnCancel.load());

    WriteFile(SettingsFilePath(), "[Events]\nbOnCancel=1\n");
    kestrova::ReloadSettings();
    EXPECT_TRUE(PluginSettings.bOnCancel.load());

    WriteFile(SettingsFilePath(), "[Events]\nbOnCancel=0\n");
    kestrova::ReloadSettings();
    WriteFile(SettingsFilePath(), "[Events]\n");  // the key deleted
    kestrova::ReloadSettings();
    EXPECT_TRUE(PluginSettings.bOnCancel.load());
}

TEST_F(ReloadSettingsTest, ReloadsNeverChangeTheFile)
{
    const std::string text = "; own comment\n[Papyrus]\nsScriptName=Mine\n[Other]\nx=1\n";
    WriteFile(SettingsFilePath(), text);
    kestrova::ReloadSettings();
    EXPECT_EQ(ReadFile(SettingsFilePath()), text);
}

// Readers on one thread while reloads replace the script name on another: every name read is
// whole and one of the two written. Long names, so the text lives on the heap and a torn or
// freed read shows.
TEST_F(ReloadSettingsTest, ReadersSeeWholeValuesWhileReloadsRun)
{
    const std::string first(200, 'A');
    const std::string second(120, 'B');
    auto fileFor = [](const std::string& a_name, bool a_on) {
        return "[Papyrus]\nsScriptName=" + a_name + "\n[Events]\nbOnCancel=" + (a_on ? "1" : "0") + "\n";
    };
    WriteFile(SettingsFilePath(), fileFor(first, true));
    kestrova::ReloadSettings();

    // The fourteen lines of every reload are not of interest here.
    spdlog::default_logger_raw()->set_level(spdlog::level::off);

    std::atomic<bool> done{false};
    std::thread reloader([&] {
        for (int i = 0; i < 150; ++i) {
            const bool odd = (i % 2) != 0;
            WriteFile(SettingsFilePath(), fileFor(odd ? second : first, !odd));
            kestrova::ReloadSettings();
        }
        done.store(true);
    });

    long reads = 0;
    long unexpected = 0;
    std::string lastBad;
    while (!done.load() || reads < 20000) {
        const std::string name = PluginSettings.sScriptName.Get();
        (void)PluginSettings.bOnCancel.load();
        (void)PluginSettings.bExecuteRoute.load();
        if (name != first && name != second) {
            ++unexpected;
            lastBad = name;
        }
        ++reads;
    }
    reloader.join();

    EXPECT_EQ(unexpected, 0) << "e.g. \"" << lastBad << "\"";
    EXPECT_EQ(PluginSettings.sScriptName.Get(), second);
    EXPECT_FALSE(PluginSettings.bOnCancel.load());
}

}  // namespace
}  // namespace kestrova::testing
