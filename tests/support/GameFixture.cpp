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
    world_ = &hostgame::CreateWorld({});

    // The address library is read once per process, at the first lookup; the addresses it holds
    // stay the same for every world.
    static const hostgame::AddressLibraryResult library =
        hostgame::WriteAddressLibrary(hostgame::Platform::kStore);
    ASSERT_TRUE(library.ok()) << library.error;

    kestrova::GalaxyStarMapMenuPtr.store(nullptr);
    world_->OnMenuShown([](RE::IMenu* a_menu) { kestrova::HandleOnMenuInterfaceEvent(a_menu); });
    RE::UI* ui = game::GameUI();
    ASSERT_NE(ui, nullptr);
    game::RegisterEventSink(ui->GetMenuOpenCloseEventSource(),
                            kestrova::KestrovaMenuOpenCloseEventClass::GetSingleton());
    kestrova::SetMenuOpenCloseSinkRegistered(true);
    log_.Clear();
}

void GameTest::TearDown()
{
    if (world_ != nullptr) {
        EXPECT_EQ(world_->RecordTexts(hostgame::Record::Kind::kComplaint), std::vector<std::string>{});
    }
    kestrova::GalaxyStarMapMenuPtr.store(nullptr);
    hostgame::DestroyWorld();
    ReadoutTest::TearDown();
}

}  // namespace kestrova::testing
