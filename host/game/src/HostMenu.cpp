#include "HostMenu.h"

#include <cstddef>
#include <string>
#include <utility>

#include "Door.h"
#include "GuardedPages.h"
#include "EventSources.h"
#include "GameFaults.h"
#include "Recording.h"
#include "Values.h"

namespace hostgame::detail {
namespace {

using RE::Scaleform::GFx::Value;

// --- the menu's vtable: 0 scalar deleting destructor, 1 GetMenuName --------------------------

void* MenuScalarDeletingDestructor(MenuObject* a_self, std::uint32_t) noexcept
{
    Door("IMenu::ScalarDeletingDestructor called", [&](Inside& a_inside) {
        a_inside.Complain("IMenu: a plug-in called the scalar deleting destructor of the menu \"" +
                          a_self->menu->Name() + "\"; the game destroys its menus itself");
    });
    return a_self;
}

// A menu's name never changes: it is read without the door's lock.
const char* MenuGetMenuName(const MenuObject* a_self) noexcept { return a_self->menu->Name().c_str(); }

const msabi::Vtable<2>& MenuVtable()
{
    static const auto table = msabi::MakeVtable<2>(
        "IMenu", {msabi::SlotFor(&MenuScalarDeletingDestructor), msabi::SlotFor(&MenuGetMenuName)});
    return table;
}

// --- the root's vtable: 0 scalar deleting destructor, 1 GetVariable ---------------------------

void* RootScalarDeletingDestructor(MovieRootObject* a_self, std::uint32_t) noexcept
{
    Door("ASMovieRootBase::ScalarDeletingDestructor called", [&](Inside& a_inside) {
        a_inside.Complain("ASMovieRootBase: a plug-in called the scalar deleting destructor of the "
                          "movie root of \"" + a_self->menu->Name() + "\"");
    });
    return a_self;
}

bool RootGetVariable(const MovieRootObject* a_self, Value* a_value, const char* a_path) noexcept
{
    FaultKind fault = FaultKind::kNone;
    const bool found = Door("GetMovieVariable called", false, [&](Inside& a_inside) {
        fault = a_inside.Faults().getVariable;
        // A faulting GetVariable fills nothing: the movie hands out no value.
        return fault == FaultKind::kNone && a_self->menu->GetVariable(a_inside, a_value, a_path);
    });
    RaiseGameFault(fault);  // decided under the lock, raised outside it
    return found;
}

const msabi::Vtable<2>& RootVtable()
{
    static const auto table = msabi::MakeVtable<2>(
        "ASMovieRootBase", {msabi::SlotFor(&RootScalarDeletingDestructor), msabi::SlotFor(&RootGetVariable)});
    return table;
}

// --- the value owner: 0 ReleaseValue ----------------------------------------------------------

struct ValueOwnerObject {
    const msabi::Slot* vtable;
};

void ForgetOutstandingValue(Inside& a_inside, const Value* a_value)
{
    ValueLedger& values = a_inside.Values();
    const auto found = values.outstanding.find(a_value);
    if (found == values.outstanding.end()) {
        a_inside.Complain("ReleaseValue: " + Hex(a_value) + " is no value the movie handed out");
        return;
    }
    if (found->second) {
        --values.counters.managedStrings;
    }
    --values.counters.gfxValues;
    values.outstanding.erase(found);
}

void OwnerReleaseValue(ValueOwnerObject*, Value* a_value) noexcept
{
    FaultKind fault = FaultKind::kNone;
    Door("a GFx value was released", [&](Inside& a_inside) {
        // A faulting release faults after the movie took the value back.
        ForgetOutstandingValue(a_inside, a_value);
        fault = a_inside.Faults().releaseValue;
    });
    RaiseGameFault(fault);  // decided under the lock, raised outside it
}

const msabi::Vtable<1>& ValueOwnerVtable()
{
    static const auto table = msabi::MakeVtable<1>("ObjectInterface", {msabi::SlotFor(&OwnerReleaseValue)});
    return table;
}

ValueOwnerObject& ValueOwner()
{
    static ValueOwnerObject owner{ValueOwnerVtable().Pointer()};
    return owner;
}

RE::Scaleform::GFx::ObjectInterface* ValueOwnerInterface()
{
    return reinterpret_cast<RE::Scaleform::GFx::ObjectInterface*>(&ValueOwner());
}

}  // namespace

namespace {

// Names the part of a freed menu a fault fell in.
std::string FreedMenuPart(std::size_t a_offset)
{
    if (a_offset < offsetof(MenuIncarnation, movie)) {
        return a_offset == offsetof(MenuObject, vtable) ? "its menu object (the vtable pointer)"
                                                        : "its menu object";
    }
    if (a_offset < offsetof(MenuIncarnation, root)) {
        return "its movie";
    }
    if (a_offset < offsetof(MenuIncarnation, objectStandIn)) {
        return a_offset == offsetof(MenuIncarnation, root) ? "its movie root (the vtable pointer)" : "its movie root";
    }
    if (a_offset < sizeof(MenuIncarnation)) {
        return "an object value of its movie";
    }
    return "its memory";
}

}  // namespace

HostMenu::HostMenu(std::string a_name, bool a_keepObjects) : m_name(std::move(a_name)), m_keepObjects(a_keepObjects) {}

RE::IMenu* HostMenu::GameObject()
{
    if (!m_live) {
        m_live = static_cast<MenuIncarnation*>(AllocateGuarded(sizeof(MenuIncarnation)));
        m_live->object = MenuObject{MenuVtable().Pointer(), nullptr, this};
        m_live->root = MovieRootObject{RootVtable().Pointer(), this};
        m_live->objectStandIn = 0;
        ApplyMovieState();
    }
    return reinterpret_cast<RE::IMenu*>(&m_live->object);
}

void HostMenu::SetMovieState(MovieState a_state) noexcept
{
    m_movieState = a_state;
    ApplyMovieState();
}

void HostMenu::ApplyMovieState() noexcept
{
    if (!m_live) {
        return;
    }
    m_live->movie.asMovieRoot = m_movieState == MovieState::kMovieWithRoot
                                    ? reinterpret_cast<RE::Scaleform::GFx::ASMovieRootBase*>(&m_live->root)
                                    : nullptr;
    m_live->object.uiMovie = m_movieState == MovieState::kNoMovie ? nullptr : &m_live->movie;
}

void HostMenu::FreeObject() noexcept
{
    if (m_keepObjects || !m_live) {
        return;
    }
    MenuIncarnation* freed = std::exchange(m_live, nullptr);
    try {
        FreeGuarded(freed, sizeof(MenuIncarnation), "the menu \"" + m_name + "\"", &FreedMenuPart);
    } catch (...) {
        // No memory to note it down: the block stays as it was, alive, and is never used again.
    }
}

bool HostMenu::GetVariable(Inside& a_inside, Value* a_value, const char* a_path)
{
    if (!a_value || !a_path) {
        a_inside.Complain("GetMovieVariable: null value holder or path");
        return false;
    }
    const auto found = variables.find(std::string_view(a_path));
    if (found == variables.end()) {
        // Not a misuse (a movie may lack a variable), but what a scenario's path typo looks like.
        a_inside.Records().Emit(Record::Kind::kMissingVariable, a_path, {}, m_name);
        return false;
    }
    if (a_value->objectInterface || a_value->type != 0) {
        a_inside.Complain("GetMovieVariable: the value holder was not undefined; its old content "
                          "is released first");
        if (a_value->objectInterface == ValueOwnerInterface()) {
            ForgetOutstandingValue(a_inside, a_value);
        }
        a_value->objectInterface = nullptr;
        a_value->type = 0;
    }
    const StoredVariable& stored = found->second;
    if (stored.raw) {
        a_value->type = stored.typeWord;
        a_value->payload = stored.rawPayload;
        return true;
    }
    std::unique_ptr<ManagedNode> managed;
    switch (stored.value.kind) {
    case VariableKind::kString:
        a_value->type = static_cast<std::uint32_t>(Value::Kind::kString);
        a_value->payload.string = stored.value.text.c_str();
        break;
    case VariableKind::kManaged:
        managed = std::make_unique<ManagedNode>();
        managed->characters = stored.value.text;
        managed->node.data = managed->characters.c_str();
        a_value->type = static_cast<std::uint32_t>(Value::Kind::kString) | Value::kManagedBit;
        a_value->payload.node = &managed->node;
        break;
    case VariableKind::kWideString:
        a_value->type = static_cast<std::uint32_t>(Value::Kind::kStringW);
        a_value->payload.wideString = stored.wide.c_str();
        break;
    case VariableKind::kBoolean:
        a_value->type = static_cast<std::uint32_t>(Value::Kind::kBoolean);
        a_value->payload.object = nullptr;
        a_value->payload.boolean = stored.value.boolean;
        break;
    case VariableKind::kInt:
        a_value->type = static_cast<std::uint32_t>(Value::Kind::kInt);
        a_value->payload.int32 = stored.value.int32;
        break;
    case VariableKind::kUInt:
        a_value->type = static_cast<std::uint32_t>(Value::Kind::kUInt);
        a_value->payload.uint32 = stored.value.uint32;
        break;
    case VariableKind::kNumber:
        a_value->type = static_cast<std::uint32_t>(Value::Kind::kNumber);
        a_value->payload.number = stored.value.number;
        break;
    case VariableKind::kObject:
        a_value->type = static_cast<std::uint32_t>(Value::Kind::kObject);
        static_cast<void>(GameObject());  // the movie being read is the live one
        a_value->payload.object = &m_live->objectStandIn;
        break;
    case VariableKind::kUndefined:
        a_value->type = static_cast<std::uint32_t>(Value::Kind::kUndefined);
        a_value->payload.object = nullptr;
        break;
    }
    const bool isManaged = managed != nullptr;
    ValueLedger& values = a_inside.Values();
    values.outstanding[a_value] = std::move(managed);
    a_value->objectInterface = ValueOwnerInterface();
    ++values.counters.gfxValues;
    if (isManaged) {
        ++values.counters.managedStrings;
    }
    return true;
}

HostMenu& MenuState::Named(std::string_view a_name)
{
    auto found = menus.find(a_name);
    if (found == menus.end()) {
        found = menus.emplace(std::string(a_name), std::make_unique<HostMenu>(std::string(a_name), keepObjects)).first;
    }
    return *found->second;
}

std::uint8_t QueryMenuOpenService(RE::UI* a_ui, const RE::GameString* a_menuName) noexcept
{
    return Door("QueryMenuOpen called", std::uint8_t{0}, [&](Inside& a_inside) -> std::uint8_t {
        if (a_ui != UiObject()) {
            a_inside.Complain("QueryMenuOpen: " + Hex(a_ui) + " is not the UI object");
            return 0;
        }
        if (!a_menuName || !a_menuName->data) {
            return 0;
        }
        const auto& menus = a_inside.Menus().menus;
        const auto found = menus.find(std::string_view(a_menuName->data));
        return found != menus.end() && found->second->open ? 1 : 0;
    });
}

}  // namespace hostgame::detail
