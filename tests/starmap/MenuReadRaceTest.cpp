// Reads of the held star map menu on other threads while the interface thread closes or replaces
// it, against a small game that frees a menu once its closing event has been delivered. Needs no
// operating system: it runs natively (sanitizers, ThreadSanitizer) and under Wine.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Signal.h"
#include "TestSupport.h"
#include "starmap/MenuTracking.h"
#include "starmap/MovieVariable.h"

namespace kestrova::testing {
namespace {

using RE::Scaleform::GFx::Value;

constexpr const char* kStarMap = "GalaxyStarMapMenu";
constexpr const char* kPath = "root1.Menu_mc.Test_mc.text_tf.text";
constexpr const char* kFreedText = "freed";

// What must not happen is given this long to show.
constexpr auto kWindow = std::chrono::milliseconds(200);

// One showing of the star map as the game makes it: the menu, its movie, its root, and the text
// its fuel field holds. Free() is what the game does after the closing event was delivered: the
// objects are kept (so a late use is counted instead of reading whatever lies there) but every
// way into them afterwards counts a use after free, and the text reads as "freed".
class Showing final : public RE::IMenu {
public:
    explicit Showing(std::string a_text) : m_text(std::move(a_text)), m_node{m_text.c_str()}
    {
        m_movie.asMovieRoot = &m_root;
        uiMovie = &m_movie;
        m_root.showing = this;
        m_owner.showing = this;
    }

    void* ScalarDeletingDestructor(std::uint32_t) override { return this; }
    const char* GetMenuName() const override
    {
        CountUseAfterFree();
        return kStarMap;
    }

    void Free()
    {
        m_freed.store(true);
        m_node.data = kFreedText;
        m_movie.asMovieRoot = nullptr;
    }

    // Called inside the root's GetVariable, on the reading thread, before it fills the value.
    std::function<void()> insideGetVariable;

    [[nodiscard]] int UsesAfterFree() const { return m_usesAfterFree.load(); }
    [[nodiscard]] int ValuesOut() const { return m_valuesOut.load(); }

private:
    void CountUseAfterFree() const
    {
        if (m_freed.load()) {
            m_usesAfterFree.fetch_add(1);
        }
    }

    struct Root final : RE::Scaleform::GFx::ASMovieRootBase {
        Showing* showing = nullptr;
        void* ScalarDeletingDestructor(std::uint32_t) override { return this; }
        bool GetVariable(Value* a_value, const char*) const override
        {
            showing->CountUseAfterFree();
            if (showing->insideGetVariable) {
                showing->insideGetVariable();
            }
            showing->CountUseAfterFree();
            showing->m_valuesOut.fetch_add(1);
            a_value->objectInterface = &showing->m_owner;
            a_value->type = static_cast<std::uint32_t>(Value::Kind::kString) | Value::kManagedBit;
            a_value->payload.node = &showing->m_node;
            return true;
        }
    };
    struct Owner final : RE::Scaleform::GFx::ObjectInterface {
        Showing* showing = nullptr;
        void ReleaseValue(Value&) noexcept override
        {
            showing->CountUseAfterFree();
            showing->m_valuesOut.fetch_sub(1);
        }
    };

    std::string m_text;
    Value::StringNode m_node;
    RE::Scaleform::GFx::Movie m_movie;
    Root m_root;
    Owner m_owner;
    std::atomic<bool> m_freed{false};
    mutable std::atomic<int> m_usesAfterFree{0};
    std::atomic<int> m_valuesOut{0};
};

// The game's side of the interface thread: report a menu, and close the star map then free its
// object once the closing event's delivery has returned.
void Report(Showing& a_showing)
{
    kestrova::HandleOnMenuInterfaceEvent(&a_showing);
}

void CloseAndFree(Showing& a_showing)
{
    RE::MenuOpenCloseEvent closing;
    closing.menuName.data = kStarMap;
    closing.opening = false;
    kestrova::KestrovaMenuOpenCloseEventClass::GetSingleton()->ProcessEvent(closing, nullptr);
    a_showing.Free();
}

std::string Read()
{
    return kestrova::GetAS3VariableAsString(kStarMap, kPath);
}

class MenuReadRaceTest : public ReadoutTest {
protected:
    void SetUp() override
    {
        ReadoutTest::SetUp();
        kestrova::SetMenuOpenCloseSinkRegistered(true);
        kestrova::ReplaceStarMapMenu(nullptr);
    }
    void TearDown() override
    {
        kestrova::ReplaceStarMapMenu(nullptr);
        ReadoutTest::TearDown();
    }
};

// While a read is inside the movie, the interface thread lets go of its menu (closing it, or
// reporting a new one) and the game frees it once that returns. The writer must not return
// before the read is done; the read gets the freed menu's text and touches nothing freed.
TEST_F(MenuReadRaceTest, TheMenuIsLetGoOfOnlyAfterTheReadInFlight)
{
    struct Case {
        const char* label;
        std::function<void(Showing&, Showing&)> letGo;  // held, replacement
    };
    const Case cases[] = {
        {"closing event", [](Showing& a_held, Showing&) { CloseAndFree(a_held); }},
        {"a new report", [](Showing& a_held, Showing& a_next) {
             Report(a_next);
             a_held.Free();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto held = std::make_unique<Showing>("75");
        auto next = std::make_unique<Showing>("30");
        Report(*held);

        Signal readerInside;
        Signal readerMayGoOn;
        held->insideGetVariable = [&] {
            readerInside.Raise();
            readerMayGoOn.Wait();
        };
        std::string text;
        std::thread reader([&] { text = Read(); });
        ASSERT_TRUE(readerInside.Wait());

        Signal writerReturned;
        std::thread writer([&] {
            c.letGo(*held, *next);
            writerReturned.Raise();
        });
        const bool returnedDuringTheRead = writerReturned.WaitFor(kWindow);
        readerMayGoOn.Raise();
        reader.join();
        writer.join();

        EXPECT_FALSE(returnedDuringTheRead);
        EXPECT_EQ(text, "75");
        EXPECT_EQ(held->UsesAfterFree(), 0);
        EXPECT_EQ(held->ValuesOut(), 0);
        kestrova::ReplaceStarMapMenu(nullptr);
    }
}

// Two reads are inside the same movie at once: readers never wait for one another.
TEST_F(MenuReadRaceTest, ReadsDoNotWaitForEachOther)
{
    Showing showing("12.5 LY");
    Report(showing);

    std::mutex mutex;
    std::condition_variable changed;
    int inside = 0;
    std::atomic<int> metTheOther{0};
    showing.insideGetVariable = [&] {
        std::unique_lock lock(mutex);
        ++inside;
        changed.notify_all();
        if (changed.wait_for(lock, kPatience, [&] { return inside >= 2; })) {
            metTheOther.fetch_add(1);
        }
    };
    std::string first;
    std::string second;
    std::thread a([&] { first = Read(); });
    std::thread b([&] { second = Read(); });
    a.join();
    b.join();

    EXPECT_EQ(metTheOther.load(), 2);
    EXPECT_EQ(first, "12.5 LY");
    EXPECT_EQ(second, "12.5 LY");
}

// Script threads read without pause, each read staying inside the movie until the next one has
// come in, so that some read is always in flight (what starves a writer behind a lock that lets
// readers in while others read). The stream goes on until the writer has returned, however long
// that takes: the interface thread, closing the star map or reporting a new showing (which the
// stream then reads on, so it never ends by itself), must still get through, since it waits only
// for the reads already in flight. A writer held by the stream would never return; the test then
// ends the stream after its patience runs out and fails.
TEST_F(MenuReadRaceTest, AStreamOfReadsDoesNotHoldTheWriter)
{
    struct Case {
        const char* label;
        bool replace;  // a new showing reported in place of a close
    };
    const Case cases[] = {{"closing event", false}, {"a new report", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Showing showing("75");
        Showing next("30");
        Report(showing);
        std::atomic<int> entered{0};
        std::atomic<bool> streaming{true};
        const auto stayUntilTheNextReadComesIn = [&] {
            const int me = entered.fetch_add(1) + 1;
            const auto giveUp = std::chrono::steady_clock::now() + kWindow;
            while (entered.load() == me && kestrova::GalaxyStarMapMenuPtr.load() != nullptr && streaming.load() &&
                   std::chrono::steady_clock::now() < giveUp) {
                std::this_thread::yield();
            }
        };
        showing.insideGetVariable = stayUntilTheNextReadComesIn;
        next.insideGetVariable = stayUntilTheNextReadComesIn;

        constexpr int kReaders = 4;
        std::atomic<int> readersStarted{0};
        std::vector<std::thread> readers;
        for (int i = 0; i < kReaders; ++i) {
            readers.emplace_back([&] {
                readersStarted.fetch_add(1);
                while (streaming.load()) {
                    Read();
                }
            });
        }
        const auto streamDeadline = std::chrono::steady_clock::now() + kPatience;
        while ((readersStarted.load() < kReaders || entered.load() < 100) &&
               std::chrono::steady_clock::now() < streamDeadline) {
            std::this_thread::yield();
        }
        EXPECT_GE(entered.load(), 100) << "the stream of reads did not get going";
        Signal writerReturned;
        std::thread interfaceThread([&] {
            if (c.replace) {
                Report(next);
                showing.Free();
            } else {
                CloseAndFree(showing);
            }
            writerReturned.Raise();
        });
        const bool returnedDuringTheStream = writerReturned.Wait();
        streaming.store(false);
        interfaceThread.join();
        for (std::thread& reader : readers) {
            reader.join();
        }
        kestrova::ReplaceStarMapMenu(nullptr);

        EXPECT_TRUE(returnedDuringTheStream) << "the writer waited for the stream of reads to end";
        EXPECT_EQ(showing.UsesAfterFree(), 0);
        EXPECT_EQ(showing.ValuesOut(), 0);
        EXPECT_EQ(next.ValuesOut(), 0);
    }
}

// Many showings, each freed after its close, while script threads read all the time: no read
// touches a freed menu, and every read gives a showing's text or, between showings, nothing.
TEST_F(MenuReadRaceTest, ShowingsComeAndGoWhileScriptThreadsRead)
{
    constexpr int kShowings = 400;
    std::vector<std::unique_ptr<Showing>> showings;
    for (int i = 0; i < kShowings; ++i) {
        showings.push_back(std::make_unique<Showing>(i % 2 == 0 ? "75" : "30"));
    }

    std::atomic<bool> done{false};
    std::atomic<int> wrongTexts{0};
    std::atomic<int> reads{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!done.load()) {
                const std::string text = Read();
                if (!text.empty() && text != "75" && text != "30") {
                    wrongTexts.fetch_add(1);
                }
                reads.fetch_add(1);
            }
        });
    }
    for (const auto& showing : showings) {
        Report(*showing);
        // Let some reads reach this showing before it closes.
        const int before = reads.load();
        while (reads.load() < before + 3) {
            std::this_thread::yield();
        }
        CloseAndFree(*showing);
    }
    done.store(true);
    for (std::thread& reader : readers) {
        reader.join();
    }

    EXPECT_EQ(wrongTexts.load(), 0);
    for (const auto& showing : showings) {
        EXPECT_EQ(showing->UsesAfterFree(), 0);
        EXPECT_EQ(showing->ValuesOut(), 0);
    }
}

// A read whose game call throws (an exception of this program's runtime, whose unwind runs the
// plug-in's cleanups) is let go: the read logs the failure, and the next close returns. A read
// left counted would hold that close, and the test's TearDown, for ever: the program then ends
// at once with the reason, rather than hanging.
TEST_F(MenuReadRaceTest, AReadWhoseGameCallThrowsIsLetGo)
{
    auto showing = std::make_unique<Showing>("75");
    Report(*showing);
    showing->insideGetVariable = [] { throw std::runtime_error("the movie threw"); };
    m_log.Clear();
    const std::string text = Read();

    Signal closeReturned;
    std::thread interfaceThread([&] {
        CloseAndFree(*showing);
        closeReturned.Raise();
    });
    if (!closeReturned.Wait()) {
        std::fprintf(stderr, "AReadWhoseGameCallThrowsIsLetGo: the star map's close did not return: the read "
                             "whose game call threw is still counted\n");
        std::fflush(stderr);
        std::_Exit(1);
    }
    interfaceThread.join();

    EXPECT_EQ(text, "");
    EXPECT_EQ(m_log.Lines(),
              (std::vector<LogLine>{
                  Error(std::string("GetAS3VariableAsString   -->   reading ") + kPath + " failed: the movie threw"),
                  Info("MenuOpenCloseEvent: GalaxyStarMapMenu variable cleared.")}));
    EXPECT_EQ(showing->ValuesOut(), 0);
}

// Without the menu open/close sink nothing would let go of a held menu before the game frees
// it: the menu callback holds none, says so, and readings are empty as with the star map closed.
TEST_F(MenuReadRaceTest, NoMenuIsHeldWhileTheCloseSinkIsNotRegistered)
{
    Showing showing("75");
    kestrova::SetMenuOpenCloseSinkRegistered(false);
    m_log.Clear();
    Report(showing);
    const std::string text = Read();
    kestrova::SetMenuOpenCloseSinkRegistered(true);

    EXPECT_EQ(kestrova::GalaxyStarMapMenuPtr.load(), nullptr);
    EXPECT_EQ(text, "");
    EXPECT_EQ(m_log.Lines(),
              (std::vector<LogLine>{
                  Error("HandleOnMenuInterfaceEvent: error: KestrovaMenuOpenCloseEventClass is not registered, GalaxyStarMapMenu not held."),
                  Error("GetAS3VariableAsString   -->   theMenu is nullptr.")}));
}

// An exception inside the menu callback (here from a menu of this program's own runtime; the
// game's faults are structured exceptions that no C++ handler sees) stops at the callback's
// guard with the one message, and nothing is held.
TEST_F(MenuReadRaceTest, AnExceptionInTheMenuCallbackStopsThereAndHoldsNothing)
{
    struct ThrowingMenu final : RE::IMenu {
        void* ScalarDeletingDestructor(std::uint32_t) override { return this; }
        const char* GetMenuName() const override { throw std::runtime_error("no name"); }
    } menu;
    m_log.Clear();
    kestrova::HandleOnMenuInterfaceEvent(&menu);
    EXPECT_EQ(kestrova::GalaxyStarMapMenuPtr.load(), nullptr);
    EXPECT_EQ(m_log.Lines(),
              std::vector<LogLine>{Error("HandleOnMenuInterfaceEvent: error: stopped by an exception: no name")});
}

}  // namespace
}  // namespace kestrova::testing
