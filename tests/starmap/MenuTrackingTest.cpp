// Holding the star map menu: filled only by the menu callback, cleared only by its closing event.

#include <vector>

#include <gtest/gtest.h>

#include "GameFixture.h"
#include "starmap/MenuTracking.h"

namespace kestrova::testing {
namespace {

using kestrova::GalaxyStarMapMenuPtr;

constexpr const char* kFilled = "HandleOnMenuInterfaceEvent: GalaxyStarMapMenu variable filled.";
constexpr const char* kCleared = "MenuOpenCloseEvent: GalaxyStarMapMenu variable cleared.";

using MenuTrackingTest = GameTest;

TEST_F(MenuTrackingTest, ShowingTheStarMapFillsAndClosingClears)
{
    m_world->ShowMenu("GalaxyStarMapMenu");
    EXPECT_EQ(GalaxyStarMapMenuPtr.load(), m_world->Menu("GalaxyStarMapMenu"));
    // The opening event that follows the callback changes nothing and logs nothing.
    EXPECT_EQ(m_log.Lines(), std::vector<LogLine>{Info(kFilled)});

    m_log.Clear();
    m_world->HideMenu("GalaxyStarMapMenu");
    EXPECT_EQ(GalaxyStarMapMenuPtr.load(), nullptr);
    EXPECT_EQ(m_log.Lines(), std::vector<LogLine>{Info(kCleared)});

    // A closing event while nothing is held still writes its line.
    m_log.Clear();
    m_world->HideMenu("GalaxyStarMapMenu");
    EXPECT_EQ(GalaxyStarMapMenuPtr.load(), nullptr);
    EXPECT_EQ(m_log.Lines(), std::vector<LogLine>{Info(kCleared)});
}

TEST_F(MenuTrackingTest, OtherMenusChangeNothing)
{
    m_world->ShowMenu("GalaxyStarMapMenu");
    RE::IMenu* const starMap = m_world->Menu("GalaxyStarMapMenu");
    m_log.Clear();

    for (const char* other : {"galaxystarmapmenu", "GALAXYSTARMAPMENU", "GalaxyStarMapMenu ",
                              "GalaxyStarMap", "PauseMenu"}) {
        SCOPED_TRACE(other);
        m_world->ShowMenu(other);
        m_world->HideMenu(other);
        EXPECT_EQ(GalaxyStarMapMenuPtr.load(), starMap);
    }
    EXPECT_EQ(m_log.Lines(), std::vector<LogLine>{});
}

TEST_F(MenuTrackingTest, ANameDifferingInLetterCaseIsNotTaken)
{
    kestrova::HandleOnMenuInterfaceEvent(m_world->Menu("galaxyStarMapMenu"));
    EXPECT_EQ(GalaxyStarMapMenuPtr.load(), nullptr);
    kestrova::HandleOnMenuInterfaceEvent(nullptr);
    EXPECT_EQ(GalaxyStarMapMenuPtr.load(), nullptr);
    EXPECT_EQ(m_log.Lines(), std::vector<LogLine>{});
}

TEST_F(MenuTrackingTest, ASecondReportReplacesTheFirst)
{
    RE::IMenu* const first = m_world->Menu("GalaxyStarMapMenu");
    kestrova::HandleOnMenuInterfaceEvent(first);
    // Another object answering the same name, reported without a close in between.
    struct OtherStarMap final : RE::IMenu {
        void* ScalarDeletingDestructor(std::uint32_t) override { return this; }
        const char* GetMenuName() const override { return "GalaxyStarMapMenu"; }
    } second;
    kestrova::HandleOnMenuInterfaceEvent(&second);
    EXPECT_EQ(GalaxyStarMapMenuPtr.load(), &second);
    EXPECT_EQ(m_log.Lines(), (std::vector<LogLine>{Info(kFilled), Info(kFilled)}));

    // The closing event clears whatever is held, without comparing objects.
    m_world->HideMenu("GalaxyStarMapMenu");
    EXPECT_EQ(GalaxyStarMapMenuPtr.load(), nullptr);
}

TEST_F(MenuTrackingTest, TheSinkAlwaysContinues)
{
    auto* sink = kestrova::KestrovaMenuOpenCloseEventClass::GetSingleton();
    struct Case {
        const char* name;
        bool opening;
    };
    for (const Case& c : {Case{"GalaxyStarMapMenu", false}, Case{"GalaxyStarMapMenu", true},
                          Case{"PauseMenu", false}, Case{nullptr, false}}) {
        RE::MenuOpenCloseEvent event;
        event.menuName.data = c.name;
        event.opening = c.opening;
        EXPECT_EQ(sink->ProcessEvent(event, nullptr), RE::BSEventNotifyControl::kContinue);
    }
}

}  // namespace
}  // namespace kestrova::testing
