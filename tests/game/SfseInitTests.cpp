// SFSE::Init against a load interface of the test's own: the interfaces it asks for, in order,
// and what it keeps.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "SFSE/API.h"
#include "SFSE/Interfaces.h"

namespace {

std::vector<std::uint32_t> g_queries;
SFSE::PluginHandle g_handle = 7;

SFSE::MessagingInterface g_messaging{2, nullptr, nullptr};  // newer than known: kept all the same
SFSE::TrampolineInterface g_trampoline{1, nullptr, nullptr};
SFSE::MenuInterface g_menu{2, nullptr};
SFSE::TaskInterface g_task{1, nullptr, nullptr};

void* Query(std::uint32_t a_id)
{
    g_queries.push_back(a_id);
    switch (static_cast<SFSE::InterfaceID>(a_id)) {
    case SFSE::InterfaceID::kMessaging: return &g_messaging;
    case SFSE::InterfaceID::kTrampoline: return &g_trampoline;
    case SFSE::InterfaceID::kMenu: return &g_menu;
    case SFSE::InterfaceID::kTask: return &g_task;
    default: return nullptr;  // no Papyrus interface: stored as null
    }
}

void* QueryNothing(std::uint32_t a_id)
{
    g_queries.push_back(a_id);
    return nullptr;
}

TEST(SfseInit, StoresTheHandleAndTheInterfacesOnceInTheirOrder)
{
    const SFSE::LoadInterface first{0, 0, 0, 0, &Query, [] { return g_handle; }, nullptr};
    SFSE::Init(&first);

    EXPECT_EQ(g_queries, (std::vector<std::uint32_t>{1, 2, 5, 3, 4}));
    EXPECT_EQ(SFSE::GetPluginHandle(), 7U);
    EXPECT_EQ(SFSE::GetMessagingInterface(), &g_messaging);
    EXPECT_EQ(SFSE::GetTrampolineInterface(), &g_trampoline);
    EXPECT_EQ(SFSE::GetPapyrusInterface(), nullptr);
    EXPECT_EQ(SFSE::GetMenuInterface(), &g_menu);
    EXPECT_EQ(SFSE::GetTaskInterface(), &g_task);

    // A second call stores nothing.
    g_queries.clear();
    g_handle = 9;
    const SFSE::LoadInterface second{0, 0, 0, 0, &QueryNothing, [] { return g_handle; }, nullptr};
    SFSE::Init(&second);
    EXPECT_TRUE(g_queries.empty());
    EXPECT_EQ(SFSE::GetPluginHandle(), 7U);
    EXPECT_EQ(SFSE::GetMessagingInterface(), &g_messaging);
}

}  // namespace
