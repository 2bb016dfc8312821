#include "GameFixture.h"

#include <string>
#include <vector>

#include "game/Services.h"
#include "hostgame/AddressLibrary.h"
#include "starmap/MenuTracking.h"

namespace kestrova::testing {

void GameTest::SetUp()
{
    ReadoutTest::SetUp();
    m_world = &hostgame::CreateWorld({});

    // The address library is read once per process, at the first lookup; the addresses it holds
    // stay the same for every world.
    static const hostgame::AddressLibraryResult library =
        hostgame::WriteAddressLibrary(hostgame::Platform::kStore);
    ASSERT_TRUE(library.ok()) << library.error;

    kestrova::GalaxyStarMapMenuPtr.store(nullptr);
    m_world->OnMenuShown([](RE::IMenu* a_menu) { kestrova::HandleOnMenuInterfaceEvent(a_menu); });
    RE::UI* ui = game::GameUI();
    ASSERT_NE(ui, nullptr);
    game::RegisterEventSink(ui->GetMenuOpenCloseEventSource(),
                            kestrova::KestrovaMenuOpenCloseEventClass::GetSingleton());
    kestrova::SetMenuOpenCloseSinkRegistered(true);
    m_log.Clear();
}

void GameTest::TearDown()
{
    if (m_world != nullptr) {
        EXPECT_EQ(m_world->RecordTexts(hostgame::Record::Kind::kComplaint), std::vector<std::string>{});
    }
    kestrova::GalaxyStarMapMenuPtr.store(nullptr);
    hostgame::DestroyWorld();
    ReadoutTest::TearDown();
}

}  // namespace kestrova::testing
