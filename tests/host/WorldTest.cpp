// The game's side in-process: the services at their identifiers, as a plug-in calls them, and
// the address library written for this test executable.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "REL/Database.h"
#include "game/Services.h"
#include "hostgame/AddressLibrary.h"
#include "hostgame/World.h"

namespace {

namespace ids = game::ids;
namespace signatures = game::signatures;
using hostgame::Record;

// T is whatever stands at the address: a function, a global holding a pointer, or the plain
// number. The cast is unchecked, so the caller must name the right type for the identifier. An
// unknown identifier records a failure with its number and gives a zero T, because ADD_FAILURE
// does not end the test.
template <class T>
T Service(std::uint64_t a_id)
{
    for (const auto& service : hostgame::ServiceAddresses()) {
        if (service.id == a_id) {
            return reinterpret_cast<T>(service.address);
        }
    }
    ADD_FAILURE() << "no service " << a_id;
    return T{};
}

// Sources are reached through accessor functions, so the service is called here. Globals such as
// ids::GameUI are dereferenced instead.
void* Source(std::uint64_t a_accessor) { return Service<void* (*)()>(a_accessor)(); }

// Several sinks share one log, and each adds its own number, so the log shows both who was called
// and in what order. The log is held by reference and must outlive the sink.
template <class Event>
class RecordingSink final : public RE::BSTEventSink<Event> {
public:
    RecordingSink(std::vector<int>& a_log, int a_number, RE::BSEventNotifyControl a_answer)
        : m_log(a_log), m_number(a_number), m_answer(a_answer) {}
    RE::BSEventNotifyControl ProcessEvent(const Event&, RE::BSTEventSource<Event>*) override
    {
        m_log.push_back(m_number);
        return m_answer;
    }

private:
    std::vector<int>& m_log;
    int m_number;
    RE::BSEventNotifyControl m_answer;
};

class WorldTest : public ::testing::Test {
protected:
    // A test that calls CreateWorld again and goes on using world must store the new reference, as
    // several below do. DestroyWorld takes no argument and ends the current world.
    void SetUp() override { world = &hostgame::CreateWorld({}); }
    void TearDown() override { hostgame::DestroyWorld(); }

    // Goes through the service a plug-in would call, not through a method of World. The source is
    // untyped, so one helper serves events of different types.
    void Register(void* a_source, RE::BSTEventDetail::SinkBase* a_sink)
    {
        Service<signatures::RegisterEventSink>(ids::RegisterEventSink)(a_source, a_sink);
    }

    hostgame::World* world = nullptr;
};

TEST_F(WorldTest, DeliversInRegistrationOrderUntilASinkStops)
{
    using Event = Events::StarMapMenu_OnCancel;
    std::vector<int> log;
    RecordingSink<Event> first(log, 1, RE::BSEventNotifyControl::kContinue);
    RecordingSink<Event> stopper(log, 2, RE::BSEventNotifyControl::kStop);
    RecordingSink<Event> last(log, 3, RE::BSEventNotifyControl::kContinue);
    Register(Source(ids::OnCancelSource), &first);
    Register(Source(ids::OnCancelSource), &stopper);
    Register(Source(ids::OnCancelSource), &last);

    // The second sink answers kStop, so the third is not called and the log is 1, 2 without a 3.
    // The result says that the event name is known, not that a sink took it: the next delivery has
    // no listeners and is true as well.
    EXPECT_TRUE(world->DeliverEvent("StarMapMenu_OnCancel"));
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    EXPECT_TRUE(world->DeliverEvent("StarMapMenu_OnClearRoute"));  // another source: nobody
    EXPECT_EQ(log.size(), 2u);
    // An event goes by its full name, so the short form is unknown and gives false.
    EXPECT_FALSE(world->DeliverEvent("OnCancel"));
    // Registrations are listed in the order they came, so index 1 is the stopper. A stopped
    // delivery removes none of them.
    ASSERT_EQ(world->SinkRegistrations().size(), 3u);
    EXPECT_EQ(world->SinkRegistrations()[1].eventName, "StarMapMenu_OnCancel");
    EXPECT_EQ(world->SinkRegistrations()[1].sink, &stopper);
}

// A sink as a Microsoft-built plug-in lays it out, made by hand: the game must call slot 1 with
// the sink, the event and the source, and never slot 0 while delivering.
struct HandMadeSink {
    // Must stay the first member, because a caller reads the table's address from the first word
    // of the object.
    const void* const* vtable;
    std::vector<std::string>* calls;
};

// Stands in slot 0 with the Microsoft shape: the object and a flags word come in, and the object
// goes out. It frees nothing, so a wrong call shows in the log and does no harm to the sink, which
// lives on the stack.
void* HandMadeScalarDeletingDestructor(HandMadeSink* a_self, std::uint32_t) noexcept
{
    a_self->calls->push_back("scalar deleting destructor");
    return a_self;
}

// Notes what arrived, not just that a call came. A wrong argument order or a missing source would
// change the text to "null" or "other".
std::uint32_t HandMadeProcessEvent(HandMadeSink* a_self, const void* a_event, void* a_source) noexcept
{
    a_self->calls->push_back(std::string("ProcessEvent ") + (a_event != nullptr ? "event " : "null ") +
                             (a_source == Source(ids::OnCancelSource) ? "source" : "other"));
    return static_cast<std::uint32_t>(RE::BSEventNotifyControl::kContinue);
}

TEST_F(WorldTest, DeliversToSlotOneOfAMicrosoftLaidOutSink)
{
    // The order is the point: destructor in slot 0, ProcessEvent in slot 1. A compiler that gives
    // a virtual destructor two slots would put ProcessEvent in slot 2, which is why the table is
    // written by hand.
    static const void* const vtable[] = {reinterpret_cast<const void*>(&HandMadeScalarDeletingDestructor),
                                         reinterpret_cast<const void*>(&HandMadeProcessEvent)};
    std::vector<std::string> calls;
    HandMadeSink sink{vtable, &calls};
    // The service is taken under an untyped signature, as HandMadeSink does not derive from the
    // sink base class.
    Service<void (*)(void*, void*)>(ids::RegisterEventSink)(Source(ids::OnCancelSource), &sink);

    // Delivered twice, so the log would also show a sink dropped after its first event or a
    // destructor call in between.
    EXPECT_TRUE(world->DeliverEvent("StarMapMenu_OnCancel"));
    EXPECT_TRUE(world->DeliverEvent("StarMapMenu_OnCancel"));
    EXPECT_EQ(calls, (std::vector<std::string>{"ProcessEvent event source", "ProcessEvent event source"}));
    EXPECT_EQ(world->BrokenCalls(), 0u);
}

// The game's own objects as a caller that counts slots otherwise reaches them: slot 2 is where a
// C++ virtual destructor (two slots) pushes the first query. Such calls land in traps.
TEST_F(WorldTest, CallsPastTheEndOfAGameVtableAreTrappedAndReported)
{
    using RE::Scaleform::GFx::Value;
    RE::IMenu* menu = world->Menu("GalaxyStarMapMenu");
    RE::Scaleform::GFx::ASMovieRootBase* root = menu->uiMovie->asMovieRoot;
    // A managed text is used so that the value read carries an object interface, whose table is
    // the third one tested here.
    world->SetVariable("GalaxyStarMapMenu", "root1.v", hostgame::MovieVariable::Managed("x"));
    Value value;
    ASSERT_TRUE(root->GetVariable(&value, "root1.v"));
    ASSERT_NE(value.objectInterface, nullptr);

    // slot is the one called. lastSlot is the highest the class really has, which the complaint
    // must name.
    struct Case {
        const char* className;
        void* object;
        std::size_t slot;
        std::size_t lastSlot;
    };
    // Two classes own slots 0 and 1, so their first trap is slot 2. ObjectInterface owns slot 0
    // alone, so slot 1 is already a trap.
    const Case cases[] = {
        {"IMenu", menu, 2, 1},
        {"IMenu", menu, 9, 1},  // the last trap
        {"ASMovieRootBase", root, 2, 1},
        {"ObjectInterface", value.objectInterface, 1, 0},
    };
    std::uint64_t expectedBroken = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " slot " + std::to_string(c.slot));
        using Query = std::uintptr_t (*)(void*);
        // The first word of the object is the address of its table. Reading it as an array of
        // functions lets the test call a slot by number, which a normal virtual call cannot do.
        const Query* slots = *static_cast<const Query* const*>(c.object);
        // A trap returns to its caller with 0 and does not end the process.
        EXPECT_EQ(slots[c.slot](c.object), 0u);
        // Exactly one more for each call, so a trap neither misses a call nor counts it twice.
        EXPECT_EQ(world->BrokenCalls(), ++expectedBroken);
        const std::vector<std::string> complaints = world->RecordTexts(Record::Kind::kComplaint);
        ASSERT_FALSE(complaints.empty());
        // Matches just the beginning, which leaves the complaint free to say more after the slot
        // numbers.
        EXPECT_EQ(complaints.back().rfind(std::string(c.className) + ": a call through vtable slot " +
                                              std::to_string(c.slot) + ", past its last slot " +
                                              std::to_string(c.lastSlot),
                                          0),
                  0u)
            << complaints.back();
    }
    EXPECT_STREQ(menu->GetMenuName(), "GalaxyStarMapMenu");  // the own slots still answer
    // Released by hand, since the value is still in scope when the counters are compared.
    value.Release();
    EXPECT_EQ(world->GetCounters(), hostgame::Counters{});
}

// Has the shape of a command handler and is not run in this file. Its address alone matters,
// because it differs from the one the game's table starts with.
bool NotTheGamesHandler(const RE::Script::SCRIPT_PARAMETER*, const RE::Script::ParsedParameters*, void*, void*,
                        void*, void*, double*, std::uint32_t*) noexcept
{
    return true;
}

TEST_F(WorldTest, EachRegistrationKnowsHowManyCommandsWereTakenOverBeforeIt)
{
    std::vector<int> log;
    RecordingSink<Events::SaveLoadEvent> sink(log, 1, RE::BSEventNotifyControl::kContinue);
    auto* table = Service<RE::Script::SCRIPT_FUNCTION*>(ids::ConsoleCommandTable);
    // The table begins with command number 0x1000, so a row's index is its number less that:
    // 0x1190 is index 0x190, or 400.
    const auto takeOver = [&](std::uint32_t a_number) {
        table[a_number - 0x1000].executeFunction = &NotTheGamesHandler;
    };
    Register(Source(ids::SaveLoadEventSource), &sink);
    takeOver(0x1190);
    Register(Source(ids::SaveLoadEventSource), &sink);
    table[0x1190 - 0x1000].functionName = "Renamed";  // a new name alone takes nothing over
    takeOver(0x1000);
    takeOver(0x1245);
    Register(Source(ids::SaveLoadEventSource), &sink);

    std::vector<std::size_t> counts;
    for (const hostgame::SinkRegistration& registration : world->SinkRegistrations()) {
        counts.push_back(registration.commandsTakenOver);
    }
    // The counts are those at the time of each registration: none before the first, one before the
    // second, and two more before the third. The rename adds nothing, or the last would be 4.
    EXPECT_EQ(counts, (std::vector<std::size_t>{0, 1, 3}));

    world = &hostgame::CreateWorld({});  // a new world brings the game's own table back
    Register(Source(ids::SaveLoadEventSource), &sink);
    ASSERT_EQ(world->SinkRegistrations().size(), 1u);
    EXPECT_EQ(world->SinkRegistrations()[0].commandsTakenOver, 0u);
}

TEST_F(WorldTest, EveryAccessorGivesItsOwnSourceAndUnknownSourcesAreRefused)
{
    std::set<void*> sources;
    // Pairs the event names with the services of the same name and calls each accessor. Equal
    // addresses collapse in the set, so two events sharing one source, or an event without an
    // accessor, would leave fewer than 13.
    for (const std::string_view name : hostgame::World::EventNames()) {
        for (const auto& service : hostgame::ServiceAddresses()) {
            if (service.name == name) {
                sources.insert(reinterpret_cast<void* (*)()>(service.address)());
            }
        }
    }
    EXPECT_EQ(sources.size(), 13u);
    int notASource = 0;
    RecordingSink<Events::SaveLoadEvent> sink(*new std::vector<int>, 1, RE::BSEventNotifyControl::kContinue);
    // The address of a local variable is no source. The registration must be dropped and bring one
    // complaint, without anything being written through the pointer.
    Register(&notASource, &sink);
    EXPECT_TRUE(world->SinkRegistrations().empty());
    EXPECT_EQ(world->RecordTexts(Record::Kind::kComplaint).size(), 1u);
}

TEST_F(WorldTest, MenusOpenAndCloseThroughTheUiObject)
{
    // The identifier leads to the global that holds the UI pointer, so one dereference gives the
    // object.
    RE::UI* ui = *Service<RE::UI**>(ids::GameUI);
    ASSERT_NE(ui, nullptr);
    std::vector<int> log;
    RecordingSink<RE::MenuOpenCloseEvent> sink(log, 1, RE::BSEventNotifyControl::kContinue);
    Register(ui->GetMenuOpenCloseEventSource(), &sink);

    std::vector<std::string> shown;
    // By the time the callback runs the menu object exists and has its name, but IsMenuOpen is
    // still false for it.
    world->OnMenuShown([&](RE::IMenu* a_menu) {
        shown.push_back(a_menu->GetMenuName());
        EXPECT_FALSE(world->IsMenuOpen(a_menu->GetMenuName()));  // callbacks come first
    });
    world->ShowMenu("GalaxyStarMapMenu");
    EXPECT_EQ(shown, std::vector<std::string>{"GalaxyStarMapMenu"});
    EXPECT_EQ(log.size(), 1u);

    RE::GameString name{};
    // The made string counts as one live game string until it is released. The query takes it by
    // address, as it is part of the game's interface.
    Service<signatures::MakeGameString>(ids::MakeGameString)(&name, "GalaxyStarMapMenu", 0);
    const auto query = Service<signatures::QueryMenuOpen>(ids::QueryMenuOpen);
    EXPECT_EQ(query(ui, &name), 1);
    world->HideMenu("GalaxyStarMapMenu");
    EXPECT_EQ(query(ui, &name), 0);
    // Hiding sends an event of the same type, so the one sink sees two in all.
    EXPECT_EQ(log.size(), 2u);
    // The count is still 1 after the two queries, so asking neither consumes nor copies the name.
    EXPECT_EQ(world->GetCounters().gameStrings, 1);
    Service<signatures::ReleaseGameString>(ids::ReleaseGameString)(&name);
    // Releasing also clears the caller's pointer, so the string cannot be used by mistake
    // afterwards.
    EXPECT_EQ(name.data, nullptr);
    EXPECT_EQ(world->GetCounters(), hostgame::Counters{});
}

TEST_F(WorldTest, NoUiSwitchLeavesTheGlobalNull)
{
    // The global itself still has an address. What it holds is null, as a plug-in would find it
    // when the game has no UI object yet.
    hostgame::CreateWorld({.noUi = true});
    EXPECT_EQ(*Service<RE::UI**>(ids::GameUI), nullptr);
}

TEST_F(WorldTest, MovieVariablesComeOutInTheGameLayoutAndAreCounted)
{
    using RE::Scaleform::GFx::Value;
    using hostgame::MovieVariable;
    RE::IMenu* menu = world->Menu("GalaxyStarMapMenu");
    ASSERT_NE(menu->uiMovie, nullptr);
    RE::Scaleform::GFx::ASMovieRootBase* root = menu->uiMovie->asMovieRoot;
    ASSERT_NE(root, nullptr);

    // Pairs a variable as the test sets it with the type word a reader must find in the value.
    struct Case {
        MovieVariable variable;
        std::uint32_t type;
    };
    // A plain and a managed string share type 6. The managed bit tells them apart, and with it
    // whether the text is a counted node or a bare pointer.
    const Case cases[] = {
        {MovieVariable::String("30 ly"), 6}, {MovieVariable::Managed("x"), 6 | Value::kManagedBit},
        {MovieVariable::WideString("\xC3\xA9"), 7}, {MovieVariable::Boolean(true), 2},
        {MovieVariable::Int(-5), 3}, {MovieVariable::UInt(7), 4}, {MovieVariable::Number(2.5), 5},
        {MovieVariable::Object(), 8}, {MovieVariable::Undefined(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(hostgame::VariableKindName(c.variable.kind)));
        world->SetVariable("GalaxyStarMapMenu", "root1.v", c.variable);
        {
            // Lives in an inner block so that its destructor gives back what it holds before the
            // counters are compared below.
            Value value;
            ASSERT_TRUE(root->GetVariable(&value, "root1.v"));
            EXPECT_EQ(value.type, c.type);
            EXPECT_EQ(world->GetCounters().gfxValues, 1);
            // The managed kind alone adds a counted string. The other kinds add one value and
            // nothing more.
            EXPECT_EQ(world->GetCounters().managedStrings, c.variable.kind == hostgame::VariableKind::kManaged ? 1 : 0);
            // Each kind fills its own payload member, so the member must be chosen by the kind.
            // Undefined has none, and its type word is the whole result.
            switch (c.variable.kind) {
            case hostgame::VariableKind::kString: EXPECT_STREQ(value.payload.string, "30 ly"); break;
            case hostgame::VariableKind::kManaged: EXPECT_STREQ(value.payload.node->data, "x"); break;
            case hostgame::VariableKind::kWideString: EXPECT_STREQ(value.payload.wideString, L"\u00E9"); break;
            case hostgame::VariableKind::kBoolean: EXPECT_EQ(value.payload.boolean, true); break;
            case hostgame::VariableKind::kInt: EXPECT_EQ(value.payload.int32, -5); break;
            case hostgame::VariableKind::kUInt: EXPECT_EQ(value.payload.uint32, 7u); break;
            case hostgame::VariableKind::kNumber: EXPECT_EQ(value.payload.number, 2.5); break;
            case hostgame::VariableKind::kObject: EXPECT_NE(value.payload.object, nullptr); break;
            case hostgame::VariableKind::kUndefined: break;
            }
        }
        EXPECT_EQ(world->GetCounters(), hostgame::Counters{});
    }
    Value value;
    // A missing path gives false and counts no value, so there is nothing to release. Unsetting a
    // variable brings its path back to that state.
    EXPECT_FALSE(root->GetVariable(&value, "root1.missing"));
    world->UnsetVariable("GalaxyStarMapMenu", "root1.v");
    EXPECT_FALSE(root->GetVariable(&value, "root1.v"));
    EXPECT_EQ(world->GetCounters(), hostgame::Counters{});
}

// A sink that reads a movie variable of the star map, as a plug-in's read does, and counts its calls.
template <class Event>
class ReadingSink final : public RE::BSTEventSink<Event> {
public:
    // The menu is looked up again on each call and not stored, because a shown and hidden menu can
    // get a new object.
    explicit ReadingSink(hostgame::World& a_world) : m_world(a_world) {}
    RE::BSEventNotifyControl ProcessEvent(const Event&, RE::BSTEventSource<Event>*) override
    {
        // Counted before the read, so a call cut short by a fault is still counted.
        ++calls;
        // Released by its destructor at the end of the method, which is where a fault set on
        // release comes up.
        RE::Scaleform::GFx::Value value;
        m_world.Menu("GalaxyStarMapMenu")->uiMovie->asMovieRoot->GetVariable(&value, "root1.v");
        return RE::BSEventNotifyControl::kContinue;
    }
    int calls = 0;

private:
    hostgame::World& m_world;
};

// A fault the game raises inside a plug-in's call is caught where the game called the plug-in:
// recorded, and the game goes on (the next sink, the menu marked open and its opening event),
// with its lock free and its counters as they were.
TEST_F(WorldTest, AFaultRaisedInsideAPluginCallIsCaughtThereAndTheGameGoesOn)
{
    using Event = Events::StarMapMenu_OnCancel;
    // A managed text gives the reads below something to release, which the release case depends
    // on.
    world->SetVariable("GalaxyStarMapMenu", "root1.v", hostgame::MovieVariable::Managed("x"));
    ReadingSink<Event> first(*world);
    ReadingSink<Event> second(*world);
    Register(Source(ids::OnCancelSource), &first);
    Register(Source(ids::OnCancelSource), &second);
    int menuCallbacks = 0;
    // The same read as in the sinks, so one setting of the fault reaches both kinds of call into a
    // plug-in.
    world->OnMenuShown([&](RE::IMenu* a_menu) {
        ++menuCallbacks;
        RE::Scaleform::GFx::Value value;
        a_menu->uiMovie->asMovieRoot->GetVariable(&value, "root1.v");
    });

    // code is the exception code as the record prints it: 0xC0000005 for an access violation,
    // 0xE06D7363 for a C++ throw built by Microsoft's compiler.
    struct Case {
        hostgame::FaultSite site;
        hostgame::FaultKind kind;
        const char* code;
    };
    const Case cases[] = {
        {hostgame::FaultSite::kGetVariable, hostgame::FaultKind::kAccessViolation, "0xC0000005"},
        {hostgame::FaultSite::kGetVariable, hostgame::FaultKind::kMicrosoftCxxThrow, "0xE06D7363"},
        {hostgame::FaultSite::kReleaseValue, hostgame::FaultKind::kAccessViolation, "0xC0000005"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The records are compared whole, so those of the case before have to go first.
        world->ClearRecords();
        world->SetFault(c.site, c.kind);
        EXPECT_TRUE(world->DeliverEvent("StarMapMenu_OnCancel"));
        world->ShowMenu("GalaxyStarMapMenu");
        EXPECT_TRUE(world->IsMenuOpen("GalaxyStarMapMenu"));
        // The fault stays set until it is taken back. Hiding the menu then lets the next case show
        // it, and run its callback, again.
        world->SetFault(c.site, hostgame::FaultKind::kNone);
        world->HideMenu("GalaxyStarMapMenu");

        const std::string caught = std::string("caught exception ") + c.code + " raised inside a plug-in call (";
        // Two sinks and one callback each hit the fault, so there are three records. The second
        // sink's record proves that the fault in the first did not end the delivery.
        EXPECT_EQ(world->RecordTexts(Record::Kind::kCaughtFault),
                  (std::vector<std::string>{caught + "ProcessEvent of StarMapMenu_OnCancel)",
                                            caught + "ProcessEvent of StarMapMenu_OnCancel)",
                                            caught + "a menu callback for GalaxyStarMapMenu)"}));
        // A fault the game raised itself is recorded under its own kind and is not held against
        // the plug-in as a complaint.
        EXPECT_EQ(world->RecordTexts(Record::Kind::kComplaint), std::vector<std::string>{});
        EXPECT_EQ(world->GetCounters(), hostgame::Counters{});
    }
    // Three cases with one delivery and one showing each make three calls for each sink and for
    // the callback.
    EXPECT_EQ(first.calls, 3);
    EXPECT_EQ(second.calls, 3);
    EXPECT_EQ(menuCallbacks, 3);
    EXPECT_FALSE(world->IsMenuOpen("GalaxyStarMapMenu"));
}

template <class Event>
class ThrowingSink final : public RE::BSTEventSink<Event> {
public:
    RE::BSEventNotifyControl ProcessEvent(const Event&, RE::BSTEventSource<Event>*) override
    {
        throw std::runtime_error("thrown by a sink");
    }
};

// Unlike the handler above it is not noexcept. With that word the throw would end the process
// before the game could catch it.
bool ThrowingHandler(const RE::Script::SCRIPT_PARAMETER*, const RE::Script::ParsedParameters*, void*, void*, void*,
                     void*, double*, std::uint32_t*)
{
    throw std::runtime_error("thrown by a command handler");
}

// A C++ exception that escapes a plug-in's call, of each kind the game makes, is complained of
// naming that call, and the game goes on: the next sink, the menu marked open, the next line.
TEST_F(WorldTest, AnExceptionEscapingAPluginCallIsComplainedOfAndTheGameGoesOn)
{
    using Event = Events::StarMapMenu_OnCancel;
    ThrowingSink<Event> thrower;
    std::vector<int> log;
    RecordingSink<Event> after(log, 2, RE::BSEventNotifyControl::kContinue);
    Register(Source(ids::OnCancelSource), &thrower);
    Register(Source(ids::OnCancelSource), &after);
    world->OnMenuShown([](RE::IMenu*) { throw std::runtime_error("thrown by a menu callback"); });
    auto* table = Service<RE::Script::SCRIPT_FUNCTION*>(ids::ConsoleCommandTable);
    // Index 0x190 is the row of SetSubgraphToDebug, as the complaint below confirms. The console
    // line further down therefore runs this handler.
    table[0x1190 - 0x1000].executeFunction = &ThrowingHandler;

    EXPECT_TRUE(world->DeliverEvent("StarMapMenu_OnCancel"));
    world->ShowMenu("GalaxyStarMapMenu");
    world->RunConsoleLine("SetSubgraphToDebug x");
    // Sent after the throwing command, to show that the console still takes lines. It arrives as
    // the one Papyrus call counted at the end.
    world->RunConsoleLine("CGF \"A.B\" 1");

    // One complaint for each kind of call, in the order made: event, menu callback, command.
    EXPECT_EQ(world->RecordTexts(Record::Kind::kComplaint),
              (std::vector<std::string>{"a StarMapMenu_OnCancel sink let an exception escape",
                                        "a menu callback let an exception escape for GalaxyStarMapMenu",
                                        "the handler of \"SetSubgraphToDebug\" let an exception escape"}));
    // An exception that leaves a plug-in is a complaint and not a caught fault. The two kinds are
    // kept apart because a caught fault is one the game was told to raise.
    EXPECT_EQ(world->RecordTexts(Record::Kind::kCaughtFault), std::vector<std::string>{});
    // The sink registered after the throwing one still got the event.
    EXPECT_EQ(log, std::vector<int>{2});
    EXPECT_TRUE(world->IsMenuOpen("GalaxyStarMapMenu"));
    EXPECT_EQ(world->PapyrusCalls().size(), 1u);
}

TEST_F(WorldTest, MovieStatesTakeAwayTheMovieOrItsRoot)
{
    // Taken once before the states change, so the test also shows that a change reaches a menu
    // object already handed out.
    RE::IMenu* menu = world->Menu("PauseMenu");
    world->SetMovieState("PauseMenu", hostgame::MovieState::kMovieWithoutRoot);
    ASSERT_NE(menu->uiMovie, nullptr);
    EXPECT_EQ(menu->uiMovie->asMovieRoot, nullptr);
    world->SetMovieState("PauseMenu", hostgame::MovieState::kNoMovie);
    EXPECT_EQ(menu->uiMovie, nullptr);
}

// The game frees a closed menu's object; its next one has what was set on the menu.
TEST_F(WorldTest, AClosedMenuGetsANewObjectWithWhatWasSetOnIt)
{
    // Set before the menu is shown. The value belongs to the menu's name, not to one object, which
    // is why it can outlive the first one.
    world->SetVariable("PauseMenu", "root1.v", hostgame::MovieVariable::String("kept"));
    world->ShowMenu("PauseMenu");
    RE::IMenu* const first = world->Menu("PauseMenu");
    world->ShowMenu("PauseMenu");  // already open: the same object
    EXPECT_EQ(world->Menu("PauseMenu"), first);
    world->HideMenu("PauseMenu");
    // Changed while the menu is closed, so it must be applied when the next object is made.
    world->SetMovieState("PauseMenu", hostgame::MovieState::kMovieWithoutRoot);
    world->ShowMenu("PauseMenu");
    RE::IMenu* const second = world->Menu("PauseMenu");
    // first is used here as an address to compare and is not read, because its object went away
    // with the hide.
    EXPECT_NE(second, first);
    ASSERT_NE(second->uiMovie, nullptr);
    EXPECT_EQ(second->uiMovie->asMovieRoot, nullptr);
    // Brings the root back on the open menu. Without it the read below would go through a null
    // root.
    world->SetMovieState("PauseMenu", hostgame::MovieState::kMovieWithRoot);
    RE::Scaleform::GFx::Value value;
    ASSERT_TRUE(second->uiMovie->asMovieRoot->GetVariable(&value, "root1.v"));
    EXPECT_STREQ(value.payload.string, "kept");
    EXPECT_STREQ(second->GetMenuName(), "PauseMenu");
    // Given back before the counters are compared, as the value is still in scope.
    value.Release();
    EXPECT_EQ(world->GetCounters(), hostgame::Counters{});

    // With keepMenus the opposite holds: the object survives a hide and the next showing uses it
    // again.
    world = &hostgame::CreateWorld({.keepMenus = true});
    RE::IMenu* const kept = world->Menu("PauseMenu");
    world->ShowMenu("PauseMenu");
    world->HideMenu("PauseMenu");
    world->ShowMenu("PauseMenu");
    EXPECT_EQ(world->Menu("PauseMenu"), kept);
}

// What the game did with a menu, in order, from any thread: "callback", "opening", "closing".
class MenuSteps {
public:
    // Called from several threads. The change is made under the lock, so a waiter in MoreThan
    // cannot miss it between its check and its sleep.
    void Add(const char* a_step)
    {
        const std::lock_guard guard(m_lock);
        m_steps.push_back(a_step);
        m_changed.notify_all();
    }
    // Whether more than a_count steps are there within a_wait.
    bool MoreThan(std::size_t a_count, std::chrono::milliseconds a_wait)
    {
        std::unique_lock lock(m_lock);
        // False means the time ran out. The test uses that both ways: as "did not get through"
        // with a short wait, and as a failure with a long one.
        return m_changed.wait_for(lock, a_wait, [&] { return m_steps.size() > a_count; });
    }
    std::vector<std::string> Steps()
    {
        // Returns a copy made under the lock, so the caller can read it while other threads still
        // add steps.
        const std::lock_guard guard(m_lock);
        return m_steps;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_steps;
};

// A menu open/close sink that notes each event in MenuSteps, after running a_first on the first
// closing event.
class MenuStepSink final : public RE::BSTEventSink<RE::MenuOpenCloseEvent> {
public:
    // a_first may be empty, in which case the sink just notes events.
    MenuStepSink(MenuSteps& a_steps, std::function<void()> a_first) : m_steps(a_steps), m_first(std::move(a_first)) {}
    RE::BSEventNotifyControl ProcessEvent(const RE::MenuOpenCloseEvent& a_event,
                                          RE::BSTEventSource<RE::MenuOpenCloseEvent>*) override
    {
        if (!a_event.opening && m_first) {
            // The exchange empties the member before the function runs, so later closing events
            // find nothing to run, even if one came in while it is still running.
            std::exchange(m_first, {})();
        }
        // Noted after the function has ended. While it waits, the closing step is therefore not in
        // the list, and the wait below counts on that.
        m_steps.Add(a_event.opening ? "opening" : "closing");
        return RE::BSEventNotifyControl::kContinue;
    }

private:
    MenuSteps& m_steps;
    std::function<void()> m_first;
};

// The game brings a menu up and takes it down one step at a time: a hide on another thread while
// a menu callback runs waits until that showing has sent its opening event, and a show on another
// thread while the closing event is delivered waits until the menu was freed, so it hands out a
// new object. Each waits with the lock let go (the other thread's steps go on meanwhile).
TEST_F(WorldTest, AShowAndAHideOfOneMenuOnTwoThreadsComeOneAfterTheOther)
{
    using std::chrono::milliseconds;
    MenuSteps steps;
    std::thread hider;
    std::thread shower;
    bool hideGotThrough = false;
    bool showGotThrough = false;
    // Runs during the first closing event, when "callback" and "opening" are the two steps noted.
    // A third step could come just from the new showing, so more than two means it was not held
    // back.
    MenuStepSink sink(steps, [&] {
        shower = std::thread([&] { world->ShowMenu("GalaxyStarMapMenu"); });
        showGotThrough = steps.MoreThan(2, milliseconds(300));  // time enough, were it not held back
    });
    Register((*Service<RE::UI**>(ids::GameUI))->GetMenuOpenCloseEventSource(), &sink);
    std::vector<RE::IMenu*> handed;  // written by one callback at a time
    world->OnMenuShown([&](RE::IMenu* a_menu) {
        handed.push_back(a_menu);
        steps.Add("callback");
        // Just the first showing starts the hide. At this moment one step is noted, so more than
        // one would mean the closing event came while this callback was still running.
        if (handed.size() == 1) {
            hider = std::thread([&] { world->HideMenu("GalaxyStarMapMenu"); });
            hideGotThrough = steps.MoreThan(1, milliseconds(300));
        }
    });

    world->ShowMenu("GalaxyStarMapMenu");
    // Five steps are expected: callback, opening, closing, callback, opening. More than four means
    // the last has come, and the long wait separates a deadlock from a slow machine.
    const bool allSteps = steps.MoreThan(4, std::chrono::seconds(30));
    // The hider must be joined first, because the shower is started inside the closing event, on
    // the hider's thread. Before that join, shower may not hold a thread yet.
    hider.join();
    shower.join();
    ASSERT_TRUE(allSteps) << "the show and hide on the other threads did not end within 30 s";
    EXPECT_FALSE(hideGotThrough) << "the closing event came while the menu callback ran";
    EXPECT_FALSE(showGotThrough) << "the next showing began while the closing event was delivered";
    EXPECT_EQ(steps.Steps(), (std::vector<std::string>{"callback", "opening", "closing", "callback", "opening"}));
    ASSERT_EQ(handed.size(), 2u);
    // The second showing came after the first object was freed and so brought another one.
    EXPECT_NE(handed[0], handed[1]);
    EXPECT_TRUE(world->IsMenuOpen("GalaxyStarMapMenu"));
}

TEST_F(WorldTest, ConsoleRunsCgfAndTableCommandsWithTheirParameter)
{
    auto run = Service<signatures::ExecuteConsoleCommand>(ids::ExecuteConsoleCommand);
    // The global holds the pointer to the console. The service wants that pointer as its object,
    // not the address of the global.
    void* console = *Service<void**>(ids::ConsoleObject);
    run(console, "CGF \"KestrovaReceiverScript.OnCancel\" 75.000000 12.500000");
    ASSERT_EQ(world->PapyrusCalls().size(), 1u);
    EXPECT_EQ(world->PapyrusCalls()[0].function, "OnCancel");
    EXPECT_EQ(world->PapyrusCalls()[0].arguments, "75.000000 12.500000");

    const std::string longest(255, 'z');
    // The first line is in lower case and still finds the command, so the console matches names
    // without regard to case. Scenario commands, by contrast, are matched by case.
    for (const std::string& line : {std::string("setsubgraphtodebug word"), std::string("SetSubgraphToDebug \"two words\""),
                                   std::string("SetSubgraphToDebug \"\""), std::string("SetSubgraphToDebug"),
                                   "SetSubgraphToDebug " + longest}) {
        run(console, line.c_str());
    }
    const auto runs = world->CommandRuns();
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0].parameter, "word");
    EXPECT_EQ(runs[1].parameter, "two words");
    EXPECT_EQ(runs[2].parameter, "");
    // The handler sees an empty text both for a quoted empty parameter and for none at all. The
    // difference the parser reports does not reach it.
    EXPECT_EQ(runs[3].parameter, "");
    EXPECT_EQ(runs[4].parameter, longest);

    run(console, ("SetSubgraphToDebug " + longest + "z").c_str());  // too long: refused, not cut
    run(console, "NoSuchCommand x");
    // Neither refused line ran a command, so the count stays at five.
    EXPECT_EQ(world->CommandRuns().size(), 5u);
    // Each refused line prints one message to the console.
    EXPECT_EQ(world->RecordTexts(Record::Kind::kConsolePrint).size(), 2u);
    // Lines are recorded whether or not they are accepted: one CGF call, five commands and two
    // refused lines make eight.
    EXPECT_EQ(world->RecordTexts(Record::Kind::kConsoleLine).size(), 8u);

    int wrongObject = 0;
    // The line is valid, so the wrong object is the sole reason for the refusal. It brings a
    // complaint, and the count of Papyrus calls stays at one.
    run(&wrongObject, "CGF \"A.B\" 1");
    EXPECT_EQ(world->PapyrusCalls().size(), 1u);
    EXPECT_EQ(world->RecordTexts(Record::Kind::kComplaint).size(), 1u);
}

TEST_F(WorldTest, AReplacedConsoleObjectIsNoLongerTheConsole)
{
    auto run = Service<signatures::ExecuteConsoleCommand>(ids::ExecuteConsoleCommand);
    // Keeps the address of the global, not its value, so that reading it again after the
    // replacement gives the new console.
    void** const global = Service<void**>(ids::ConsoleObject);
    void* const first = *global;
    void* const second = world->ReplaceConsoleObject();
    EXPECT_EQ(*global, second);
    EXPECT_NE(second, first);
    // A plug-in that stored the console pointer would make this call. The line must not run, and
    // the complaint must say that the object once was the console.
    run(first, "CGF \"A.B\" 1");
    EXPECT_TRUE(world->PapyrusCalls().empty());
    const auto complaints = world->RecordTexts(Record::Kind::kComplaint);
    ASSERT_EQ(complaints.size(), 1u);
    EXPECT_NE(complaints[0].find("is not the console object (it was, before the game replaced it)"), std::string::npos);
    run(*global, "CGF \"A.B\" 2");
    // Takes no object: the world uses its current console. With the call just before, it makes two
    // accepted lines, and the second carries argument 3.
    world->RunConsoleLine("CGF \"A.B\" 3");
    ASSERT_EQ(world->PapyrusCalls().size(), 2u);
    EXPECT_EQ(world->PapyrusCalls()[1].arguments, "3");

    hostgame::CreateWorld({});  // a new world starts with the first console
    EXPECT_EQ(*global, first);
}

// Typed lines race the game replacing its console object: each runs on the console of the moment
// the world's lock is taken, so none is refused and every one reaches the console. Thousands of
// lines in-process: the window of a line read on an old console is one short critical section.
TEST_F(WorldTest, TypedLinesRacingANewConsoleObjectAreNeverRefused)
{
    constexpr int kTypists = 4;
    constexpr int kLines = 10000;
    // Counts the typists still at work. The replacer runs until it reaches zero, so replacements
    // go on for the whole time lines are typed.
    std::atomic<int> typing{kTypists};
    std::vector<std::thread> threads;
    for (int t = 0; t < kTypists; ++t) {
        threads.emplace_back([&, t] {
            // The line carries the typist's number as its argument, so the calls can be counted
            // for each thread afterwards.
            const std::string line = "CGF \"A.B\" " + std::to_string(t);
            for (int i = 0; i < kLines; ++i) {
                world->RunConsoleLine(line);
            }
            --typing;
        });
    }
    int replacements = 0;
    std::thread replacer([&] {
        while (typing.load() > 0) {
            world->ReplaceConsoleObject();
            ++replacements;
            std::this_thread::yield();
        }
    });
    // The typists are joined before the replacer, which ends by itself once the last of them has
    // counted down.
    for (std::thread& thread : threads) {
        thread.join();
    }
    replacer.join();
    // Without a single replacement there was no race, and the checks below would show nothing.
    EXPECT_GT(replacements, 0);
    const hostgame::ConsoleRefusals refused = world->RefusedConsoleLines();
    EXPECT_EQ(refused.count, 0u) << refused.first;
    std::vector<int> reached(kTypists, 0);
    for (const hostgame::PapyrusCall& call : world->PapyrusCalls()) {
        // at() throws for a number no typist has, so a garbled argument would fail the test and
        // not write outside the vector.
        ++reached.at(static_cast<std::size_t>(std::stoi(call.arguments)));
    }
    // 10000 from each of the four. Checking each thread's count, not just the sum of 40000, keeps
    // one thread's lost line from being hidden by another's doubled one.
    EXPECT_EQ(reached, std::vector<int>(kTypists, kLines));
}

// Every way the game's console refuses a call is counted, and the first named: --strict fails a
// run on that count. A line sent to what is not the console object, and a null line, no scenario
// can send; they are shown here.
TEST_F(WorldTest, EveryCallTheConsoleRefusesIsCountedAndTheFirstNamesWhy)
{
    using Object = void* (*)(hostgame::World&);
    const Object console = [](hostgame::World&) { return *Service<void**>(ids::ConsoleObject); };
    // Static, so that a lambda without captures, which is what converts to the function pointer
    // above, can still give its address.
    static int notTheConsole = 0;
    // cause is searched for inside the recorded text, so most rows can give just a part. The first
    // row must give the whole message, as the last check of the test compares it for equality.
    const struct {
        const char* way;
        Object object;
        const char* line;
        std::string_view cause;
    } cases[] = {
        {"an unknown command", console, "NoSuchCommand x", "Script command \"NoSuchCommand\" not found."},
        {"a parameter it cannot read", console, "SetSubgraphToDebug \"open",
         "SetSubgraphToDebug: the quoted parameter has no closing quote"},
        {"a CGF line it cannot read", console, "CGF A.B 1", "CGF expects \"Script.Function\" in double quotes"},
        {"what is not the console object", [](hostgame::World&) -> void* { return &notTheConsole; }, "CGF \"A.B\" 1",
         " is not the console object"},
        {"a console object the game replaced",
         [](hostgame::World& a_world) {
             // The old pointer is read before the replacement. Afterwards the global would give
             // the new console, and the line would be accepted.
             void* const old = *Service<void**>(ids::ConsoleObject);
             a_world.ReplaceConsoleObject();
             return old;
         },
         "CGF \"A.B\" 1", " is not the console object (it was, before the game replaced it)"},
        {"a null line", console, nullptr, "ExecuteConsoleCommand: null line"},
    };
    const auto run = Service<signatures::ExecuteConsoleCommand>(ids::ExecuteConsoleCommand);
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.way);
        // A new world for each case starts the count at zero, so each way of refusing is shown to
        // count exactly once.
        hostgame::World& fresh = hostgame::CreateWorld({});
        run(refused.object(fresh), refused.line);
        const hostgame::ConsoleRefusals counted = fresh.RefusedConsoleLines();
        EXPECT_EQ(counted.count, 1u);
        EXPECT_NE(counted.first.find(refused.cause), std::string::npos) << counted.first;
        // A refused line must have no effect at all: neither a Papyrus call nor a command run.
        EXPECT_TRUE(fresh.PapyrusCalls().empty());
        EXPECT_TRUE(fresh.CommandRuns().empty());
    }
    world = &hostgame::CreateWorld({});  // all in one world: each counted, the first one named
    // console reads the global at each call, so the null line, sent after the replacement, still
    // goes to the current console and is refused for being null.
    for (const auto& refused : cases) {
        run(refused.object(*world), refused.line);
    }
    const hostgame::ConsoleRefusals counted = world->RefusedConsoleLines();
    EXPECT_EQ(counted.count, std::size(cases));
    // Later refusals add to the count but leave the first message as it was.
    EXPECT_EQ(counted.first, cases[0].cause);
}

TEST_F(WorldTest, PrintToConsoleFormatsItsArguments)
{
    auto print = Service<signatures::PrintToConsole>(ids::PrintToConsole);
    void* output = *Service<void**>(ids::ConsoleOutputObject);
    // The service takes a va_list, which only a function with variable arguments can make. The
    // lambda is called on the spot to build one from "%s %d", "fuel" and 7.
    [&](const char* a_format, ...) {
        std::va_list args;
        va_start(args, a_format);
        print(output, a_format, args);
        va_end(args);
    }("%s %d", "fuel", 7);
    EXPECT_EQ(world->RecordTexts(Record::Kind::kConsolePrint), std::vector<std::string>{"fuel 7"});
}

TEST_F(WorldTest, CommandTableHasTheLayoutThePluginScans)
{
    // Shared by a world with the command and one without. An ASSERT in here leaves the lambda
    // alone, so the rest of the test still runs.
    const auto check = [](const hostgame::World& a_world, bool a_withEntry) {
        const auto table = a_world.CommandTable();
        ASSERT_FALSE(table.empty());
        // The table must reach at least number 0x1245, since a scan that stops there would
        // otherwise run past the end.
        EXPECT_GE(table.back().output, 0x1245u);
        bool found = false;
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (i > 0) {
                // Strictly rising numbers, so no number comes twice and a scan can rely on the
                // order.
                EXPECT_GT(table[i].output, table[i - 1].output);
            }
            if (std::string_view(table[i].functionName) == "SetSubgraphToDebug") {
                found = true;
                // The entry must come before the number 0x1245, or a scan ending there would not
                // meet it.
                EXPECT_LT(table[i].output, 0x1245u);
            }
        }
        EXPECT_EQ(found, a_withEntry);
    };
    check(*world, true);
    // The identifier leads to the same memory the world reports, not to a copy. A handler a
    // plug-in writes through the service is therefore the one the console runs.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(world->CommandTable().data()),
              Service<std::uintptr_t>(ids::ConsoleCommandTable));
    // Leaving the command out must not disturb the rest: the order and the length are checked
    // again.
    check(hostgame::CreateWorld({.noSetSubgraphToDebug = true}), false);
}

TEST_F(WorldTest, GameStringMisuseIsReportedNotCounted)
{
    // Points at text that MakeGameString did not hand out, so the pool has nothing to give back
    // for it.
    RE::GameString foreign{"not from the pool"};
    Service<signatures::ReleaseGameString>(ids::ReleaseGameString)(&foreign);
    RE::GameString empty{};
    Service<signatures::ReleaseGameString>(ids::ReleaseGameString)(&empty);
    // A foreign release must not pull the count below zero, or it would hide a real leak
    // elsewhere. The two releases bring one complaint between them.
    EXPECT_EQ(world->GetCounters().gameStrings, 0);
    EXPECT_EQ(world->RecordTexts(Record::Kind::kComplaint).size(), 1u);
}

// The game's threads call the services at once: the world keeps every count and every record.
TEST_F(WorldTest, ServicesCalledFromManyThreadsAtOnceKeepEveryCountAndRecord)
{
    world->SetVariable("GalaxyStarMapMenu", "root1.m", hostgame::MovieVariable::Managed("12.5 LY"));
    RE::Scaleform::GFx::ASMovieRootBase* root = world->Menu("GalaxyStarMapMenu")->uiMovie->asMovieRoot;
    const auto make = Service<signatures::MakeGameString>(ids::MakeGameString);
    const auto release = Service<signatures::ReleaseGameString>(ids::ReleaseGameString);
    const auto run = Service<signatures::ExecuteConsoleCommand>(ids::ExecuteConsoleCommand);
    void* console = *Service<void**>(ids::ConsoleObject);
    constexpr int kThreads = 4;
    constexpr int kRounds = 3000;
    std::vector<std::thread> threads;
    // One element for each thread, written by that thread alone, so the counting needs no lock.
    std::vector<int> kept(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                RE::GameString name{};
                // Thread number times rounds plus the round gives texts no two calls share: thread
                // 1 in round 5 makes "menu 3005". The pool therefore grows while other threads
                // release.
                make(&name, ("menu " + std::to_string(t * kRounds + i)).c_str(), 0);  // pools a new text
                RE::Scaleform::GFx::Value value;
                // The text is compared, not just the result, so a value torn or freed by another
                // thread would lower the count.
                if (root->GetVariable(&value, "root1.m") && std::string_view(value.payload.node->data) == "12.5 LY") {
                    ++kept[t];
                }
                // Released in the same round as it was read, as is the name below. The counters
                // can then come back to zero only if no thread's change was lost.
                value.Release();
                run(console, "CGF \"A.B\" 1");
                release(&name);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(kept, std::vector<int>(kThreads, kRounds));
    EXPECT_EQ(world->GetCounters(), hostgame::Counters{});
    // 4 threads of 3000 rounds make 12000 calls, with a console line recorded for each.
    EXPECT_EQ(world->PapyrusCalls().size(), std::size_t{kThreads * kRounds});
    EXPECT_EQ(world->RecordTexts(Record::Kind::kConsoleLine).size(), std::size_t{kThreads * kRounds});
    EXPECT_TRUE(world->RecordTexts(Record::Kind::kComplaint).empty());
}

// Runs a call on another thread and waits for it, at most long enough to tell a deadlock (the
// clang build has no std::future: it needs std::call_once). The thread is joined later, by Join.
class CallOnAnotherThread {
public:
    // Gives false when the call has not ended within 30 seconds. The thread is then still running,
    // so Join is left to a moment when whatever held it up may be gone.
    bool RunAndWait(void (*a_call)())
    {
        m_thread = std::thread([this, a_call] {
            // The call runs before the lock is taken, so this class adds no lock of its own to
            // what is tested.
            a_call();
            const std::lock_guard guard(m_lock);
            m_done = true;
            m_doneSignal.notify_all();
        });
        std::unique_lock lock(m_lock);
        // The condition is checked before sleeping, so a call that ended before the wait began is
        // not missed.
        return m_doneSignal.wait_for(lock, std::chrono::seconds(30), [this] { return m_done; });
    }
    // Has to be called after RunAndWait, because destroying a std::thread that was not joined ends
    // the process.
    void Join() { m_thread.join(); }

private:
    std::mutex m_lock;
    std::condition_variable m_doneSignal;
    bool m_done = false;
    std::thread m_thread;
};

// A sink whose work waits for another thread's call into the game: the game holds no lock while
// it calls a plug-in, or that call could never be served.
template <class Event>
class WaitingSink final : public RE::BSTEventSink<Event> {
public:
    // Takes a plain function pointer, so the call can carry no state of the test. It reaches the
    // game through the services, as another plug-in thread would.
    explicit WaitingSink(void (*a_call)()) : m_call(a_call) {}
    RE::BSEventNotifyControl ProcessEvent(const Event&, RE::BSTEventSource<Event>*) override
    {
        // Stays false if the other thread was not served in time. The event is answered either
        // way, so a deadlock becomes a failed check and not a hanging test.
        answered = m_other.RunAndWait(m_call);
        return RE::BSEventNotifyControl::kContinue;
    }
    void Join() { m_other.Join(); }
    bool answered = false;

private:
    void (*m_call)();
    CallOnAnotherThread m_other;
};

TEST_F(WorldTest, NoLockIsHeldWhileTheGameCallsIntoAPlugin)
{
    // Makes and releases a string, two calls that change the world's counters. It captures
    // nothing, and the plus sign at its uses turns it into a function pointer.
    static const auto makeOne = [] {
        static RE::GameString name{};
        Service<signatures::MakeGameString>(ids::MakeGameString)(&name, "from another thread", 0);
        Service<signatures::ReleaseGameString>(ids::ReleaseGameString)(&name);
    };
    WaitingSink<Events::StarMapMenu_OnCancel> starMapSink(+makeOne);
    WaitingSink<RE::MenuOpenCloseEvent> menuSink(+makeOne);
    Register(Source(ids::OnCancelSource), &starMapSink);
    Register((*Service<RE::UI**>(ids::GameUI))->GetMenuOpenCloseEventSource(), &menuSink);
    bool callbackAnswered = false;
    CallOnAnotherThread fromCallback;
    // The third way into a plug-in, besides an event sink and a menu sink. Each has its own path
    // in the game, so each is tried.
    world->OnMenuShown([&](RE::IMenu*) { callbackAnswered = fromCallback.RunAndWait(+makeOne); });

    EXPECT_TRUE(world->DeliverEvent("StarMapMenu_OnCancel"));
    // Joined after the delivery has returned. Had the game held a lock during the call, it would
    // be free by now and the thread could finish.
    starMapSink.Join();
    world->ShowMenu("GalaxyStarMapMenu");
    fromCallback.Join();
    menuSink.Join();
    EXPECT_TRUE(starMapSink.answered);
    EXPECT_TRUE(menuSink.answered);
    EXPECT_TRUE(callbackAnswered);
    EXPECT_EQ(world->GetCounters(), hostgame::Counters{});
}

// The library is written below the current folder, so each test moves into an empty folder of its
// own and cannot touch a real game's files.
class AddressLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = std::filesystem::current_path();
        // The process number keeps test processes that run at the same time out of each other's
        // folder.
        folder = std::filesystem::temp_directory_path() / ("hostgame-" + std::to_string(GetCurrentProcessId()));
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
    }
    void TearDown() override
    {
        // The old folder comes back first, because Windows does not remove a folder that is some
        // process's current one.
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path previous, folder;
};

TEST_F(AddressLibraryTest, EveryIdentifierDecodesToItsService)
{
    // Read from the running test executable, whose version the build sets. The file's name and the
    // decoder's expectation below both rest on it.
    const auto version = hostgame::ReadExecutableVersion();
    ASSERT_TRUE(version);
    EXPECT_EQ(*version, (hostgame::GameVersion{KESTROVA_TEST_GAME_VERSION}));  // from the test registration
    const auto written = hostgame::WriteAddressLibrary(hostgame::Platform::kStore);
    ASSERT_TRUE(written.ok()) << written.error;
    EXPECT_EQ(written.path.filename(), "versionlib-" KESTROVA_TEST_GAME_VERSION_NAME "-1.bin");
    EXPECT_GT(written.recordCount, 890'000u);

    // Every identifier code, every offset code, scaled and unscaled.
    std::set<int> idCodes, offsetCodes, scaled;
    // The low four bits hold the identifier code, the next three the offset code, and the top bit
    // says whether the offset is scaled. For 0xA3 that gives 3, 2 and 1.
    for (const std::uint8_t type : written.typeBytes) {
        idCodes.insert(type & 0x0F);
        offsetCodes.insert((type >> 4) & 0x07);
        scaled.insert(type >> 7);
    }
    // Eight distinct codes of each sort must occur in the file, so the decoding below goes through
    // each branch at least once and not just the common ones.
    EXPECT_EQ(idCodes.size(), 8u);
    EXPECT_EQ(offsetCodes.size(), 8u);
    EXPECT_EQ(scaled.size(), 2u);

    std::ifstream file(written.path, std::ios::binary);
    // The parentheses around the first iterator matter: without them the line would declare a
    // function and read nothing.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const REL::Version game(KESTROVA_TEST_GAME_VERSION);
    // The file is read back by the plug-in side's decoder, not by the code that wrote it, so an
    // error made the same way in writing and reading cannot hide.
    const auto decoded = REL::database::decode(bytes, {written.path.string(), game, "Microsoft Store"});
    ASSERT_TRUE(decoded.file) << decoded.error->message;
    const auto& table = decoded.file->table;
    // Equal counts show that no record was lost or doubled on the way through the file.
    EXPECT_EQ(table.size(), written.recordCount);

    // Offsets in the library are relative to the start of the executable, which in this test is
    // the test program itself. Base plus offset must give the address the service really has.
    const auto base = reinterpret_cast<std::uintptr_t>(GetModuleHandleW(nullptr));
    for (const auto& service : hostgame::ServiceAddresses()) {
        const auto* entry = REL::database::find(table, service.id);
        ASSERT_NE(entry, nullptr) << service.name;
        EXPECT_EQ(base + entry->offset, service.address) << service.name;
    }
    // Samples of the records between the services, ending with kFillerRange itself, so the upper
    // end is shown to be included. Their offsets must match FillerOffset, which shows that the
    // file was decoded correctly outside the services too.
    for (const std::uint64_t filler : {1ull, 2ull, 7ull, 999ull, 4000ull, 878338ull, hostgame::kFillerRange}) {
        const auto* entry = REL::database::find(table, filler);
        ASSERT_NE(entry, nullptr) << filler;
        EXPECT_EQ(entry->offset, hostgame::FillerOffset(filler)) << filler;
    }
}

TEST_F(AddressLibraryTest, NamesTheFileAfterVersionAndPlatform)
{
    // A fixed version, so the expected names do not depend on the build. The Store name has a
    // further "-1" after the four numbers, and the Steam name ends with them.
    const hostgame::GameVersion version{1, 9, 71, 0};
    EXPECT_EQ(hostgame::AddressLibraryPath(version, hostgame::Platform::kSteam),
              folder / "Data" / "SFSE" / "Plugins" / "versionlib-1-9-71-0.bin");
    EXPECT_EQ(hostgame::AddressLibraryPath(version, hostgame::Platform::kStore).filename(), "versionlib-1-9-71-0-1.bin");
    EXPECT_EQ(hostgame::DetectPlatform(), hostgame::Platform::kStore);  // no steam_api64 here
}

}  // namespace
