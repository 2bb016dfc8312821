// The slot numbers this compiler gives the boundary classes' virtual functions must be the ones
// Microsoft's compiler gives the game's side. A pointer to a virtual member function holds, in
// the Itanium C++ ABI that GCC and clang follow here, 1 + the slot's byte offset in the vtable.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <typeinfo>

#include <gtest/gtest.h>

#include "RE/Events.h"
#include "RE/Menus.h"
#include "RE/Scaleform.h"
#include "bridge/StarMapSinks.h"
#include "settings/SaveLoadSink.h"
#include "starmap/MenuTracking.h"

namespace {

using RE::BSTEventDetail::SinkBase;
using RE::IMenu;
using RE::Scaleform::GFx::ASMovieRootBase;
using RE::Scaleform::GFx::ObjectInterface;

// No boundary class has a C++ virtual destructor: it would take two slots where the game has one.
static_assert(!std::has_virtual_destructor_v<SinkBase>);
static_assert(!std::has_virtual_destructor_v<IMenu>);
static_assert(!std::has_virtual_destructor_v<ASMovieRootBase>);
static_assert(!std::has_virtual_destructor_v<ObjectInterface>);
static_assert(!std::has_virtual_destructor_v<kestrova::KestrovaSaveLoadEventClass>);
static_assert(!std::has_virtual_destructor_v<kestrova::KestrovaMenuOpenCloseEventClass>);

// The slot a_member occupies, or SIZE_MAX when it is not virtual.
template <class Member>
std::size_t SlotOf(Member a_member)
{
    struct Representation {
        std::uintptr_t pointerOrOffset;
        std::ptrdiff_t thisAdjustment;
    };
    static_assert(sizeof(Member) == sizeof(Representation));
    Representation representation{};
    std::memcpy(&representation, &a_member, sizeof representation);
    if ((representation.pointerOrOffset & 1) == 0) {
        return SIZE_MAX;
    }
    return (representation.pointerOrOffset - 1) / sizeof(void*);
}

template <class Sink>
void ExpectSinkSlotsOf()
{
    SCOPED_TRACE(typeid(Sink).name());
    EXPECT_EQ(SlotOf(&Sink::ScalarDeletingDestructor), 0u);
    EXPECT_EQ(SlotOf(&Sink::ProcessEvent), 1u);
}

template <class... Sinks>
void ExpectSinkSlots()
{
    (ExpectSinkSlotsOf<Sinks>(), ...);
}

TEST(VirtualSlots, EverySinkOfThePlugInHasMicrosoftsTwoSlots)
{
    EXPECT_EQ(SlotOf(&SinkBase::ScalarDeletingDestructor), 0u);
    using namespace kestrova;
    ExpectSinkSlots<KestrovaStarMapMenu_LandingInputInProgressClass,
                    KestrovaStarMapMenu_MarkerGroupContainerVisibilityChangedClass,
                    KestrovaStarMapMenu_MarkerGroupEntryClickedClass, KestrovaStarMapMenu_MarkerGroupEntryHoverChangedClass,
                    KestrovaStarMapMenu_ShowRealCursorClass, KestrovaStarMapMenu_QuickSelectChangeClass,
                    KestrovaStarMapMenu_OnHintButtonClickedClass, KestrovaStarMapMenu_Galaxy_FocusSystemClass,
                    KestrovaStarMapMenu_OnCancelClass, KestrovaStarMapMenu_OnClearRouteClass,
                    KestrovaStarMapMenu_OnOutpostEntrySelectedClass, KestrovaStarMapMenu_ExecuteRouteClass,
                    KestrovaSaveLoadEventClass, KestrovaMenuOpenCloseEventClass>();
}

// The game may end a sink through slot 0 with the "free the memory" flag: the plug-in's static
// sinks then stay as they are, and the call hands back the sink.
TEST(VirtualSlots, SlotZeroOfAStaticSinkFreesNothing)
{
    auto* sink = kestrova::KestrovaStarMapMenu_OnCancelClass::GetSingleton();
    const void* const vtableBefore = *reinterpret_cast<const void* const*>(sink);
    using ScalarDeletingDestructor = void* (*)(void*, std::uint32_t);
    const auto slot0 = (*reinterpret_cast<ScalarDeletingDestructor const* const*>(sink))[0];
    EXPECT_EQ(slot0(sink, RE::abi::kFreeMemoryFlag), static_cast<void*>(sink));
    EXPECT_EQ(slot0(sink, 0), static_cast<void*>(sink));
    EXPECT_EQ(*reinterpret_cast<const void* const*>(sink), vtableBefore);
    EXPECT_EQ(kestrova::KestrovaStarMapMenu_OnCancelClass::GetSingleton(), sink);
}

TEST(VirtualSlots, TheGamesObjectsAreCalledAtTheirMicrosoftSlots)
{
    EXPECT_EQ(SlotOf(&IMenu::ScalarDeletingDestructor), 0u);
    EXPECT_EQ(SlotOf(&IMenu::GetMenuName), 1u);
    EXPECT_EQ(SlotOf(&ASMovieRootBase::ScalarDeletingDestructor), 0u);
    EXPECT_EQ(SlotOf(&ASMovieRootBase::GetVariable), 1u);
    EXPECT_EQ(SlotOf(&ObjectInterface::ReleaseValue), 0u);
}

}  // namespace
