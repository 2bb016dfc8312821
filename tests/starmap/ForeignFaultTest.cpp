// Faults the game raises inside a star map read and catches in a frame above the plug-in, as a
// game built by Microsoft's compiler may: the system unwinds through the plug-in's frames and runs
// none of their destructors. The releasing frame (starmap/detail/UnwindRelease.h) on its own, then
// the read of GetAS3VariableAsString against the stand-in game, whose fault switches raise the
// faults and whose catching frame (hostgame/CatchingFrame.h) stands for the game's frame above.
// Then a read (detail::RunRead) with a stand-in hold whose every release is noted: this plug-in's
// own exception through it, a catch inside its body, and a game filter above it that resumes the
// faulting code.

#include <windows.h>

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
#include <vector>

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


// A stand-in for the star map read (detail::StarMapMenuRead): Begin holds, and each release that
// lets go, from whichever place, is noted in the test's list, as are the notes of the read's body.
class NotedRead {
public:
    explicit NotedRead(std::vector<std::string>& a_notes) noexcept :
        m_notes(a_notes), m_hold([](void* a_notes) noexcept { static_cast<std::vector<std::string>*>(a_notes)->push_back("let go"); }, &a_notes)
    {
    }
    NotedRead(const NotedRead&) = delete;
    NotedRead& operator=(const NotedRead&) = delete;
    ~NotedRead() { Release(); }

    int Begin() noexcept
    {
        m_hold.Hold();
        return 0;
    }
    void Release() noexcept { m_hold.Release(); }
    UnwindRelease& HoldForUnwind() noexcept { return m_hold; }

    // Notes a_what with whether the read is held now.
    void Note(const char* a_what) { m_notes.push_back(std::string(a_what) + (m_hold.Held() ? ", held" : ", let go")); }

private:
    std::vector<std::string>& m_notes;
    UnwindRelease m_hold;
};

[[gnu::noinline]] void ThrowOwn()
{
    throw std::runtime_error("own");
}

// This plug-in's own exception through a read: on Windows the releasing frame's unwind handler
// lets go of it as the unwind passes, after the body's destructors and before any destructor or
// catch above the frame; the read's owner finds nothing left to let go. A handler that let go
// while the system searches for a handler would let go before the body's destructors.
TEST(ReleasingFrameTest, ThisPluginsOwnExceptionIsLetGoOnceByTheUnwindHandlerAfterTheBodysDestructors)
{
    std::vector<std::string> notes;
    {
        NotedRead read(notes);
        const auto body = [&read](int) -> int {
            struct Local {
                NotedRead& read;
                ~Local() { read.Note("the body's destructor"); }
            } local{read};
            ThrowOwn();
            return 0;
        };
        try {
            static_cast<void>(kestrova::detail::RunRead(read, body));
            ADD_FAILURE() << "the exception did not reach the caller";
        } catch (const std::runtime_error&) {
            read.Note("the caller's catch");
        }
    }
    EXPECT_EQ(notes, (std::vector<std::string>{"the body's destructor, held", "let go", "the caller's catch, let go"}));
}

// A catch inside the body, of this plug-in's own exception or of the game's fault by a game frame
// inside the read, lets go of nothing: the read is held until its body returns, then let go once.
TEST_F(ForeignFaultTest, ACatchInsideTheBodyLetsGoOfNothing)
{
    struct Case {
        const char* label;
        FaultKind kind;  // kNone: this plug-in's own exception
    };
    constexpr Case kCases[] = {
        {"this plug-in's own exception", FaultKind::kNone},
        {"an access violation the game catches inside the read", FaultKind::kAccessViolation},
        {"a Microsoft C++ throw the game catches inside the read", FaultKind::kMicrosoftCxxThrow},
    };
    for (const Case& row : kCases) {
        SCOPED_TRACE(row.label);
        m_world->SetFault(FaultSite::kGetVariable, row.kind);
        std::vector<std::string> notes;
        {
            NotedRead read(notes);
            const auto body = [this, &read, &row](int) -> int {
                if (row.kind == FaultKind::kNone) {
                    try {
                        ThrowOwn();
                    } catch (const std::runtime_error&) {
                        read.Note("caught");
                    }
                } else {
                    EXPECT_NE(hostgame::CatchGameFaults([this] { ReadThroughTheGame(); }), 0U);
                    read.Note("caught");
                }
                return 0;
            };
            static_cast<void>(kestrova::detail::RunRead(read, body));
            read.Note("returned");
        }
        m_world->SetFault(FaultSite::kGetVariable, FaultKind::kNone);
        EXPECT_EQ(notes, (std::vector<std::string>{"caught, held", "let go", "returned, let go"}));
    }
}

// A frame of the game's above the plug-in whose filter resumes the faulting code, as an __except
// filter that returns EXCEPTION_CONTINUE_EXECUTION does: it is asked while the system searches
// for a handler, after the frames below it, the releasing frame among them. It resumes the code
// kResumedCode, and an access violation on the fixable page once it has made the page readable.
constexpr DWORD kResumedCode = 0xE0474D45;
thread_local const volatile std::uint32_t* t_fixablePage = nullptr;

}  // namespace
}  // namespace kestrova::testing

extern "C" {

EXCEPTION_DISPOSITION kestrova_test_ResumeFault(EXCEPTION_RECORD* a_record, void* /*a_establisherFrame*/,
                                                CONTEXT* /*a_context*/, void* /*a_dispatch*/) noexcept
{
    using kestrova::testing::t_fixablePage;
    if ((a_record->ExceptionFlags & EXCEPTION_UNWIND) != 0) {
        return ExceptionContinueSearch;
    }
    if (a_record->ExceptionCode == kestrova::testing::kResumedCode) {
        return ExceptionContinueExecution;
    }
    if (a_record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && t_fixablePage != nullptr &&
        a_record->ExceptionInformation[1] == reinterpret_cast<ULONG_PTR>(t_fixablePage)) {
        DWORD previous = 0;
        if (::VirtualProtect(const_cast<std::uint32_t*>(t_fixablePage), 4096, PAGE_READONLY, &previous) != 0) {
            return ExceptionContinueExecution;
        }
    }
    return ExceptionContinueSearch;
}

// void kestrova_test_CallResumingFaults(body = rcx, context = rdx), the nop as in the releasing
// frame: without it the system would take the call's return address for the epilogue and never
// ask the filter.
void kestrova_test_CallResumingFaults(void (*a_body)(void* a_context), void* a_context);

}  // extern "C"

asm(R"(
    .text
    .globl kestrova_test_CallResumingFaults
    .def kestrova_test_CallResumingFaults; .scl 2; .type 32; .endef
    .p2align 4
kestrova_test_CallResumingFaults:
    .seh_proc kestrova_test_CallResumingFaults
    .seh_handler kestrova_test_ResumeFault, @except
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_endprologue
    movq %rcx, %rax
    movq %rdx, %rcx
    callq *%rax
    nop
    addq $40, %rsp
    retq
    .seh_endproc
)");

namespace kestrova::testing {
namespace {

// A fault inside the body that a game filter above the plug-in resumes (a raised exception it
// lets go on, an access violation it mends) leaves the read held: the body goes on from the
// fault, and the read is let go once when the body returns.
TEST(ReleasingFrameTest, AFaultAGameFilterResumesLeavesTheReadHeldUntilItsBodyEnds)
{
    auto* const page = static_cast<std::uint32_t*>(::VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(page, nullptr);
    struct Case {
        const char* label;
        void (*fault)(const volatile std::uint32_t* a_page);
    };
    constexpr Case kCases[] = {
        {"a raised exception the filter lets go on",
         [](const volatile std::uint32_t*) { ::RaiseException(kResumedCode, 0, 0, nullptr); }},
        {"an access violation the filter mends", [](const volatile std::uint32_t* a_page) {
             const std::uint32_t read = *a_page;
             static_cast<void>(read);
         }},
    };
    for (const Case& row : kCases) {
        SCOPED_TRACE(row.label);
        DWORD previous = 0;
        ASSERT_NE(::VirtualProtect(page, 4096, PAGE_NOACCESS, &previous), 0);
        t_fixablePage = page;
        std::vector<std::string> notes;
        struct Context {
            const Case* row;
            std::vector<std::string>* notes;
            const volatile std::uint32_t* page;
        } context{&row, &notes, page};
        kestrova_test_CallResumingFaults(
            [](void* a_context) {
                auto& context = *static_cast<Context*>(a_context);
                NotedRead read(*context.notes);
                const auto body = [&](int) -> int {
                    context.row->fault(context.page);
                    read.Note("resumed");
                    return 0;
                };
                static_cast<void>(kestrova::detail::RunRead(read, body));
                read.Note("returned");
            },
            &context);
        t_fixablePage = nullptr;
        EXPECT_EQ(notes, (std::vector<std::string>{"resumed, held", "let go", "returned, let go"}));
    }
    ::VirtualFree(page, 0, MEM_RELEASE);
}

}  // namespace
}  // namespace kestrova::testing
