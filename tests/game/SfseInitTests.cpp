// SFSE::Init against a load interface of the test's own: the interfaces it asks for, in order,
// and what it keeps.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "SFSE/API.h"
#include "SFSE/Interfaces.h"

namespace {

class ScriptExtenderStandIn;
ScriptExtenderStandIn* g_standInInUse = nullptr;  // the one alive; the load interface's way to it

// The script extender's side of SFSE::Init: a load interface that records every query and hands
// out the interfaces below (none for Papyrus), or nothing once told to answer no more. The
// interface's functions take no context: they reach the stand-in through g_standInInUse, which it
// sets while it lives.
class ScriptExtenderStandIn {
public:
    ScriptExtenderStandIn() noexcept { g_standInInUse = this; }
    ScriptExtenderStandIn(const ScriptExtenderStandIn&) = delete;
    ScriptExtenderStandIn& operator=(const ScriptExtenderStandIn&) = delete;
    ~ScriptExtenderStandIn() { g_standInInUse = nullptr; }

    [[nodiscard]] const SFSE::LoadInterface* Load() const noexcept { return &m_load; }

    std::vector<std::uint32_t> queries;
    SFSE::PluginHandle handle = 7;
    bool answers = true;

    SFSE::MessagingInterface messaging{2, nullptr, nullptr};  // newer than known: kept all the same
    SFSE::TrampolineInterface trampoline{1, nullptr, nullptr};
    SFSE::MenuInterface menu{2, nullptr};
    SFSE::TaskInterface task{1, nullptr, nullptr};

private:
    static void* Query(std::uint32_t a_id) { return g_standInInUse->Answer(a_id); }
    static SFSE::PluginHandle Handle() { return g_standInInUse->handle; }

    void* Answer(std::uint32_t a_id)
    {
        queries.push_back(a_id);
        if (!answers) {
            return nullptr;
        }
        switch (static_cast<SFSE::InterfaceID>(a_id)) {
        case SFSE::InterfaceID::kMessaging: return &messaging;
        case SFSE::InterfaceID::kTrampoline: return &trampoline;
        case SFSE::InterfaceID::kMenu: return &menu;
        case SFSE::InterfaceID::kTask: return &task;
        default: return nullptr;  // no Papyrus interface: stored as null
        }
    }

    const SFSE::LoadInterface m_load{0, 0, 0, 0, &Query, &Handle, nullptr};
};

TEST(SfseInit, StoresTheHandleAndTheInterfacesOnceInTheirOrder)
{
    ScriptExtenderStandIn sfse;
    SFSE::Init(sfse.Load());

    EXPECT_EQ(sfse.queries, (std::vector<std::uint32_t>{1, 2, 5, 3, 4}));
    EXPECT_EQ(SFSE::GetPluginHandle(), 7U);
    EXPECT_EQ(SFSE::GetMessagingInterface(), &sfse.messaging);
    EXPECT_EQ(SFSE::GetTrampolineInterface(), &sfse.trampoline);
    EXPECT_EQ(SFSE::GetPapyrusInterface(), nullptr);
    EXPECT_EQ(SFSE::GetMenuInterface(), &sfse.menu);
    EXPECT_EQ(SFSE::GetTaskInterface(), &sfse.task);

    // A second call, with another handle and no interfaces to give, stores nothing.
    sfse.queries.clear();
    sfse.handle = 9;
    sfse.answers = false;
    SFSE::Init(sfse.Load());
    EXPECT_TRUE(sfse.queries.empty());
    EXPECT_EQ(SFSE::GetPluginHandle(), 7U);
    EXPECT_EQ(SFSE::GetMessagingInterface(), &sfse.messaging);
}

}  // namespace
