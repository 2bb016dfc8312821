// Faults the game raises inside a star map read and catches in a frame above the plug-in, as a
// game built by Microsoft's compiler may: the system unwinds through the plug-in's frames and runs
// none of their destructors. The releasing frame (starmap/detail/UnwindRelease.h) on its own, then
// the read of GetAS3VariableAsString against the stand-in game, whose fault switches raise the
// faults and whose catching frame (hostgame/CatchingFrame.h) stands for the game's frame above.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "GameFixture.h"
#include "hostgame/CatchingFrame.h"
#include "hostgame/MovieVariable.h"
#include "starmap/MenuTracking.h"
#include "starmap/MovieVariable.h"
#include "starmap/detail/UnwindRelease.h"

namespace kestrova::testing {
namespace {

using hostgame::FaultKind;
using hostgame::FaultSite;
using kestrova::detail::UnwindRelease;

constexpr const char* kStarMap = "GalaxyStarMapMenu";
constexpr const char* kPath = "root1.Menu_mc.Test_mc.text_tf.text";
constexpr auto kPatience = std::chrono::seconds(20);

// The faults, the exception code the frame above catches, and what the game raises them in.
struct Fault {
    const char* label;
    FaultSite site;
    FaultKind kind;
    std::uint32_t code;
};
constexpr Fault kFaults[] = {
    {"an access violation in GetVariable", FaultSite::kGetVariable, FaultKind::kAccessViolation,
     hostgame::kAccessViolationCode},
    {"a Microsoft C++ throw in GetVariable", FaultSite::kGetVariable, FaultKind::kMicrosoftCxxThrow,
     hostgame::kMicrosoftCxxThrowCode},
    {"an access violation in the value's release", FaultSite::kReleaseValue, FaultKind::kAccessViolation,
     hostgame::kAccessViolationCode},
};

class ForeignFaultTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        m_world->SetVariable(kStarMap, kPath, hostgame::MovieVariable::Managed("75"));
        m_world->ShowMenu(kStarMap);
        m_log.Clear();
    }

public:
    // What a read does with the game: the star map's root asked for the variable, and the value
    // released when it goes.
    void ReadThroughTheGame()
    {
        RE::Scaleform::GFx::Value value;
        m_world->Menu(kStarMap)->uiMovie->asMovieRoot->GetVariable(&value, kPath);
    }

protected:
    // Closes the star map on the interface thread. A close that waits for ever for a read left
    // counted would hang the program at TearDown: it ends the program at once with the reason.
    void CloseOrEnd(const char* a_case)
    {
        // Shared with the closing thread, which outlives this call when the close hangs.
        struct Closed {
            std::mutex mutex;
            std::condition_variable changed;
            bool returned = false;
        };
        auto closed = std::make_shared<Closed>();
        hostgame::World* world = m_world;
        std::thread([world, closed] {
            world->HideMenu(kStarMap);
            const std::lock_guard lock(closed->mutex);
            closed->returned = true;
            closed->changed.notify_all();
        }).detach();
        std::unique_lock lock(closed->mutex);
        if (!closed->changed.wait_for(lock, kPatience, [&] { return closed->returned; })) {
            std::fprintf(stderr, "%s: the star map's close did not return within %lld s: the read the caught fault "
                                 "ended is still counted\n",
                         a_case, static_cast<long long>(kPatience.count()));
            std::fflush(stderr);
            std::_Exit(1);
        }
    }
};

// The frame alone: whatever unwinds through it lets go of the hold once, and a call that
// returns leaves the hold to its owner.
TEST_F(ForeignFaultTest, TheReleasingFrameLetsGoOnceWhenAnUnwindPassesIt)
{
    struct Context {
        ForeignFaultTest* test;
        UnwindRelease* hold;
        bool releaseFirst;  // the body lets go itself before the fault
    };
    int releases = 0;
    const auto count = [](void* a_releases) noexcept { ++*static_cast<int*>(a_releases); };
    const auto body = [](void* a_context) {
        auto* context = static_cast<Context*>(a_context);
        context->hold->Hold();
        if (context->releaseFirst) {
            context->hold->Release();
        }
        context->test->ReadThroughTheGame();
    };
    const auto call = [&](bool a_releaseFirst) {
        UnwindRelease hold(count, &releases);
        Context context{this, &hold, a_releaseFirst};
        return hostgame::CatchGameFaults([&] { kestrova::detail::kestrova_CallReleasingOnUnwind(body, &context, &hold); });
    };

    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.label);
        m_world->SetFault(fault.site, fault.kind);
        releases = 0;
        EXPECT_EQ(call(false), fault.code);
        EXPECT_EQ(releases, 1);
        releases = 0;
        EXPECT_EQ(call(true), fault.code);
        EXPECT_EQ(releases, 1) << "let go again by the unwind";
        m_world->SetFault(fault.site, FaultKind::kNone);
    }

    // A call that returns leaves the hold as it was.
    releases = 0;
    {
        UnwindRelease hold(count, &releases);
        Context context{this, &hold, false};
        kestrova::detail::kestrova_CallReleasingOnUnwind(body, &context, &hold);
        EXPECT_TRUE(hold.Held());
        EXPECT_EQ(releases, 0);
    }

    // This program's own exception passes through to the caller, letting go of the hold once.
    releases = 0;
    {
        UnwindRelease hold(count, &releases);
        const auto throwing = [](void* a_hold) {
            static_cast<UnwindRelease*>(a_hold)->Hold();
            throw std::runtime_error("own");
        };
        EXPECT_THROW(kestrova::detail::kestrova_CallReleasingOnUnwind(throwing, &hold, &hold), std::runtime_error);
        hold.Release();
        EXPECT_EQ(releases, 1);
    }
}

// The game faults inside a read of the held star map and catches the fault above the plug-in:
// the read is let go, so the next close returns, and the star map shown again reads as it is.
// The plug-in handles none of it: no line of its own says that a read failed.
TEST_F(ForeignFaultTest, AReadIsLetGoWhenTheGameCatchesAFaultRaisedInsideIt)
{
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.label);
        m_world->SetFault(fault.site, fault.kind);
        EXPECT_EQ(hostgame::CatchGameFaults([] { kestrova::GetAS3VariableAsString(kStarMap, kPath); }), fault.code);
        m_world->SetFault(fault.site, FaultKind::kNone);

        CloseOrEnd(fault.label);
        EXPECT_EQ(kestrova::GalaxyStarMapMenuPtr.load(), nullptr);
        m_world->ShowMenu(kStarMap);
        EXPECT_EQ(kestrova::GetAS3VariableAsString(kStarMap, kPath), "75");
        EXPECT_EQ(m_world->GetCounters(), hostgame::Counters{});
        EXPECT_EQ(m_log.Lines(), (std::vector<LogLine>{Info("MenuOpenCloseEvent: GalaxyStarMapMenu variable cleared."),
                                                      Info("HandleOnMenuInterfaceEvent: GalaxyStarMapMenu variable filled.")}));
        m_log.Clear();
    }
}

}  // namespace
}  // namespace kestrova::testing
