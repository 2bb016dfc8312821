// The reload on save and load: only while neither the main menu nor the pause menu is open.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameFixture.h"
#include "settings/SaveLoadSink.h"
#include "settings/Settings.h"

namespace kestrova::testing {
namespace {

using kestrova::PluginSettings;

class SaveLoadSinkTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        WriteFile(SettingsFilePath(), "[Papyrus]\nsScriptName=FromFile\n[Events]\nbOnCancel=0\n");
    }
    void TearDown() override
    {
        std::filesystem::remove(SettingsFilePath());
        kestrova::ReloadSettings();  // back to the defaults for later tests of this process
        GameTest::TearDown();
    }

    RE::BSEventNotifyControl Deliver()
    {
        const Events::SaveLoadEvent event{};
        return kestrova::KestrovaSaveLoadEventClass::GetSingleton()->ProcessEvent(event, nullptr);
    }
};

TEST_F(SaveLoadSinkTest, ReloadsOnlyWithNeitherMenuOpen)
{
    struct Case {
        bool mainOpen;
        bool pauseOpen;
        const char* line;
    };
    const Case cases[] = {
        {false, false,
         "SaveLoadEvent   -->   Event received.  bIsMainMenuOpen = [0]. bIsPauseMenuOpen [0]. Reloading settings..."},
        {true, false,
         "SaveLoadEvent   -->   Event received.  bIsMainMenuOpen = [1]. bIsPauseMenuOpen [0]. Couldn't reload settings."},
        {false, true,
         "SaveLoadEvent   -->   Event received.  bIsMainMenuOpen = [0]. bIsPauseMenuOpen [1]. Couldn't reload settings."},
        {true, true,
         "SaveLoadEvent   -->   Event received.  bIsMainMenuOpen = [1]. bIsPauseMenuOpen [1]. Couldn't reload settings."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        m_world = &hostgame::CreateWorld({});
        if (c.mainOpen) {
            m_world->ShowMenu("MainMenu");
        }
        if (c.pauseOpen) {
            m_world->ShowMenu("PauseMenu");
        }
        PluginSettings.sScriptName.Set("Before");
        PluginSettings.bOnCancel.store(true);
        m_log.Clear();

        EXPECT_EQ(Deliver(), RE::BSEventNotifyControl::kContinue);

        const std::vector<LogLine> lines = m_log.Lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), Info(c.line));
        const bool reloads = !c.mainOpen && !c.pauseOpen;
        if (reloads) {
            // The sink's line comes before the fourteen of the reload.
            ASSERT_EQ(lines.size(), 15u);
            EXPECT_EQ(lines[1], Info("Kestrova   -->   ReloadSettings: loaded sScriptName -> FromFile"));
            EXPECT_EQ(PluginSettings.sScriptName.Get(), "FromFile");
            EXPECT_FALSE(PluginSettings.bOnCancel.load());
        } else {
            EXPECT_EQ(lines.size(), 1u);
            EXPECT_EQ(PluginSettings.sScriptName.Get(), "Before");
            EXPECT_TRUE(PluginSettings.bOnCancel.load());
        }
        EXPECT_EQ(m_world->GetCounters().gameStrings, 0);
        EXPECT_EQ(m_world->RecordTexts(hostgame::Record::Kind::kComplaint), std::vector<std::string>{});
    }
}

TEST_F(SaveLoadSinkTest, ReloadDoesNotDependOnTheSaveLoadSwitch)
{
    WriteFile(SettingsFilePath(), "[Papyrus]\nsScriptName=FromFile\n[Events]\nbSaveLoadEvent=0\n");
    Deliver();
    EXPECT_FALSE(PluginSettings.bSaveLoadEvent.load());
    WriteFile(SettingsFilePath(), "[Papyrus]\nsScriptName=Again\n[Events]\nbSaveLoadEvent=0\n");
    Deliver();
    EXPECT_EQ(PluginSettings.sScriptName.Get(), "Again");
}

TEST_F(SaveLoadSinkTest, WithoutTheUiObjectNothingIsAskedOrReloaded)
{
    m_world = &hostgame::CreateWorld({.noUi = true});
    PluginSettings.sScriptName.Set("Before");
    m_log.Clear();
    EXPECT_EQ(Deliver(), RE::BSEventNotifyControl::kContinue);
    EXPECT_EQ(m_log.Lines(),
              std::vector<LogLine>{Error("SaveLoadEvent   -->   the UI object is missing; settings not reloaded.")});
    EXPECT_EQ(PluginSettings.sScriptName.Get(), "Before");
    EXPECT_EQ(m_world->GetCounters().gameStrings, 0);
}

}  // namespace
}  // namespace kestrova::testing
