/*
 * Lays out the menu objects that plug-ins receive as RE::IMenu and answers the calls that come
 * back through their vtables. A variable query runs from the root's vtable to
 * HostMenu::GetVariable, where Fill copies any text to the showing's pages and the ledger gets an
 * entry keyed by the holder's address. A release finds that entry again, lowers the counters and
 * returns the block to the menu that gave it. GameObject starts a showing and FreeObject ends it,
 * and the showing number tells a late release that its block has already gone. MenuChange makes
 * shows and hides of one menu take turns.
 */
#include "HostMenu.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "Door.h"
#include "GuardedPages.h"
#include "GameFaults.h"
#include "Recording.h"
#include "Values.h"

namespace hostgame::detail {
namespace {

using RE::Scaleform::GFx::Value;

// --- the menu's vtable: 0 scalar deleting destructor, 1 GetMenuName --------------------------

void* MenuScalarDeletingDestructor(MenuObject* a_self, std::uint32_t) noexcept
{
    // Nothing is destroyed here: the call is only recorded, and the object's block stays under the
    // control of FreeObject.
    Door("IMenu::ScalarDeletingDestructor called", [&](Inside& a_inside) KESTROVA_REQUIRES(a_inside) {
        a_inside.Complain("IMenu: a plug-in called the scalar deleting destructor of the menu \"" +
                          a_self->menu->Name() + "\"; the game destroys its menus itself");
    });
    // Microsoft's ABI has a scalar deleting destructor return the object's address, and callers
    // may rely on it.
    return a_self;
}

// A menu's name never changes: it is read without the door's lock.
const char* MenuGetMenuName(const MenuObject* a_self) noexcept { return a_self->menu->Name().c_str(); }

const msabi::Vtable<2>& MenuVtable()
{
    // Built on the first call and kept until the process exits, so one table serves the objects of
    // every showing. The order of the slots is the binary contract: a plug-in calls by index, so
    // swapping the two would send a name query to the destructor.
    static const auto table = msabi::MakeVtable<2>(
        "IMenu", {msabi::SlotFor(&MenuScalarDeletingDestructor), msabi::SlotFor(&MenuGetMenuName)});
    return table;
}

// --- the root's vtable: 0 scalar deleting destructor, 1 GetVariable ---------------------------

void* RootScalarDeletingDestructor(MovieRootObject* a_self, std::uint32_t) noexcept
{
    Door("ASMovieRootBase::ScalarDeletingDestructor called", [&](Inside& a_inside) KESTROVA_REQUIRES(a_inside) {
        a_inside.Complain("ASMovieRootBase: a plug-in called the scalar deleting destructor of the "
                          "movie root of \"" + a_self->menu->Name() + "\"");
    });
    return a_self;
}

bool RootGetVariable(const MovieRootObject* a_self, Value* a_value, const char* a_path) noexcept
{
    FaultKind fault = FaultKind::kNone;
    const bool found = Door("GetMovieVariable called", false, [&](Inside& a_inside) KESTROVA_REQUIRES(a_inside) {
        TouchGuarded(a_self);  // the root may have been freed while the call waited for the lock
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

void ForgetOutstandingValue(Inside& a_inside, const Value* a_value) KESTROVA_REQUIRES(a_inside)
{
    ValueLedger& values = a_inside.Values();
    const auto found = values.outstanding.find(a_value);
    // A second release of the same holder ends here, since the first one erased its entry.
    // Returning before the counters are touched keeps them from dropping twice for one value.
    if (found == values.outstanding.end()) {
        a_inside.Complain("ReleaseValue: " + Hex(a_value) + " is no value the movie handed out");
        return;
    }
    // A copy, because the erase on the next line would leave a reference into the map dangling.
    const HandedOutValue handed = found->second;
    values.outstanding.erase(found);
    // A managed string was counted in both counters when it was handed out, so it leaves both;
    // other values leave gfxValues only.
    if (handed.managed) {
        --values.counters.managedStrings;
    }
    --values.counters.gfxValues;
    // Storage is null for numbers, booleans, objects and undefined values, which took no block
    // from the pool.
    if (handed.storage) {
        handed.menu->GiveBackValueStorage(handed.showing, handed.storage);
    }
}

// The holder's own fields are not cleared; only the ledger, its counters and the pool change. The
// menu is found through the ledger entry, as the owner object holds nothing but its vtable.
void OwnerReleaseValue(ValueOwnerObject* a_self, Value* a_value) noexcept
{
    FaultKind fault = FaultKind::kNone;
    Door("a GFx value was released", [&](Inside& a_inside) KESTROVA_REQUIRES(a_inside) {
        TouchGuarded(a_self);  // the owner may have been freed while the call waited for the lock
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

// The parts of a freed value block, as a fault report names them.
std::string ValueCharactersPart(std::size_t) { return "its value's characters"; }

std::string ManagedStringPart(std::size_t a_offset)
{
    // Follows the block Fill lays out for a managed string: the node first, its characters right
    // behind it. Offset 0 is thus the node, and offset sizeof(StringNode) the first character.
    return a_offset < sizeof(Value::StringNode) ? "its managed string node" : "its value's characters";
}

}  // namespace

namespace {

// Names the part of a freed menu a fault fell in.
std::string FreedMenuPart(std::size_t a_offset)
{
    // The tests run in the order of MenuIncarnation's members, each comparing with the start of
    // the next one, so reordering the members means reordering the tests. Offset 0 is the vtable
    // pointer, while offset 8, uiMovie, gives just "its menu object".
    if (a_offset < offsetof(MenuIncarnation, movie)) {
        return a_offset == offsetof(MenuObject, vtable) ? "its menu object (the vtable pointer)"
                                                        : "its menu object";
    }
    if (a_offset < offsetof(MenuIncarnation, root)) {
        return "its movie";
    }
    if (a_offset < offsetof(MenuIncarnation, valueOwner)) {
        return a_offset == offsetof(MenuIncarnation, root) ? "its movie root (the vtable pointer)" : "its movie root";
    }
    if (a_offset < offsetof(MenuIncarnation, objectStandIn)) {
        return a_offset == offsetof(MenuIncarnation, valueOwner) ? "its value owner (the vtable pointer)"
                                                                 : "its value owner";
    }
    if (a_offset < sizeof(MenuIncarnation)) {
        return "an object value of its movie";
    }
    return "its memory";
}

}  // namespace

// No object is made yet: a menu that is only named or given variables takes no guarded pages until
// GameObject is called.
HostMenu::HostMenu(std::string a_name, bool a_keepObjects) : m_name(std::move(a_name)), m_keepObjects(a_keepObjects) {}

RE::IMenu* HostMenu::GameObject()
{
    if (!m_live) {
        // If the allocation throws, m_live is still null and the next call tries again.
        m_live = static_cast<MenuIncarnation*>(AllocateGuarded(sizeof(MenuIncarnation)));
        m_live->object = MenuObject{MenuVtable().Pointer(), nullptr, this};
        m_live->root = MovieRootObject{RootVtable().Pointer(), this};
        m_live->valueOwner = ValueOwnerObject{ValueOwnerVtable().Pointer()};
        m_live->objectStandIn = 0;
        // Showings count from 1. The number is stored with each value handed out, so it must go up
        // whenever a new block is made.
        ++m_showing;
        // Runs last because it does nothing while m_live is null and points into the block just
        // made. It also carries over a state set before this object existed.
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
    // The root is published only for kMovieWithRoot and the movie for every state but kNoMovie; a
    // state that is neither gives a plug-in a movie whose root is null.
    m_live->movie.asMovieRoot = m_movieState == MovieState::kMovieWithRoot
                                    ? reinterpret_cast<RE::Scaleform::GFx::ASMovieRootBase*>(&m_live->root)
                                    : nullptr;
    m_live->object.uiMovie = m_movieState == MovieState::kNoMovie ? nullptr : &m_live->movie;
}

void HostMenu::FreeObject() noexcept
{
    // With kept objects the values' blocks stay too, so the showing number never moves on after
    // the first object.
    if (m_keepObjects || !m_live) {
        return;
    }
    // Cleared before anything is freed, so whatever happens below, the menu counts as having no
    // object and the next GameObject call makes a new one.
    MenuIncarnation* freed = std::exchange(m_live, nullptr);
    try {
        const std::string owner = "the menu \"" + m_name + "\"";
        m_values.FreeAll(owner);
        FreeGuarded(freed, sizeof(MenuIncarnation), owner, &FreedMenuPart);
    } catch (...) {
        // No memory to note it down: the block stays as it was, alive, and is never used again.
    }
}

void HostMenu::GiveBackValueStorage(std::uint64_t a_showing, const void* a_storage) noexcept
{
    // A value filled in showing 1 and released during showing 2 fails this test, and the pool of
    // showing 2 is left alone.
    if (m_live && a_showing == m_showing) {
        m_values.GiveBack(a_storage);
    }
}

bool HostMenu::GetVariable(Inside& a_inside, Value* a_value, const char* a_path) KESTROVA_REQUIRES(a_inside)
{
    if (!a_value || !a_path) {
        a_inside.Complain("GetMovieVariable: null value holder or path");
        return false;
    }
    if (!m_live) {
        // Its root was freed but could not be guarded (no memory to note it down): it stays
        // readable, and the values of no showing can be handed out for it.
        a_inside.Complain("GetMovieVariable: the movie of \"" + m_name + "\" was freed");
        return false;
    }
    const auto found = variables.find(std::string_view(a_path));
    if (found == variables.end()) {
        // Not a misuse (a movie may lack a variable), but what a scenario's path typo looks like.
        a_inside.Records().Emit(Record::Kind::kMissingVariable, a_path, {}, m_name);
        // The holder has not been touched at this point, so after a failed lookup it still has its
        // old content.
        return false;
    }
    ValueLedger& values = a_inside.Values();
    if (a_value->objectInterface || a_value->type != 0) {
        a_inside.Complain("GetMovieVariable: the value holder was not undefined; its old content "
                          "is released first");
        // A holder with leftover bytes was never in the ledger; asking first avoids a second
        // complaint from ForgetOutstandingValue.
        if (values.outstanding.contains(a_value)) {
            ForgetOutstandingValue(a_inside, a_value);
        }
        a_value->objectInterface = nullptr;
        a_value->type = 0;
    }
    const StoredVariable& stored = found->second;
    // Raw words go out exactly as stored. Such a value gets no owner, ledger entry or count, so
    // objectInterface stays null.
    if (stored.raw) {
        a_value->type = stored.typeWord;
        a_value->payload = stored.rawPayload;
        return true;
    }
    // What the value refers to goes on this showing's pages, so it goes with the menu.
    std::uint32_t type = 0;
    Value::Payload payload{.object = nullptr};
    HandedOutValue handed{this, m_showing, nullptr, false};
    // Fills locals, not the holder: if taking a block or adding the ledger entry throws, a_value
    // stays undefined.
    Fill(stored, type, payload, handed);
    try {
        values.outstanding[a_value] = handed;
    } catch (...) {
        // The entry was not made, so no release would ever return this block; it goes back to the
        // pool here.
        if (handed.storage) {
            m_values.GiveBack(handed.storage);
        }
        throw;
    }
    a_value->type = type;
    a_value->payload = payload;
    // Set for numbers and booleans as well: each value that is not raw names the owner and is
    // counted, so each one has to be released.
    a_value->objectInterface = reinterpret_cast<RE::Scaleform::GFx::ObjectInterface*>(&m_live->valueOwner);
    ++values.counters.gfxValues;
    if (handed.managed) {
        ++values.counters.managedStrings;
    }
    return true;
}

void HostMenu::Fill(const StoredVariable& a_stored, std::uint32_t& a_type, Value::Payload& a_payload,
                    HandedOutValue& a_handed)
{
    switch (a_stored.value.kind) {
    case VariableKind::kString: {
        const std::string& text = a_stored.value.text;
        // One byte more than the text: "abc" takes 4 bytes, of which 3 are copied.
        auto* characters = static_cast<char*>(m_values.Take(text.size() + 1, &ValueCharactersPart));
        std::memcpy(characters, text.data(), text.size());  // the block is zeroed: terminated
        a_type = static_cast<std::uint32_t>(Value::Kind::kString);
        a_payload.string = characters;
        a_handed.storage = characters;
        break;
    }
    case VariableKind::kManaged: {
        const std::string& text = a_stored.value.text;
        // Node and characters share one block, so a single GiveBack returns both. The storage
        // noted below must be the block's start, as the pool matches on that address.
        void* block = m_values.Take(sizeof(Value::StringNode) + text.size() + 1, &ManagedStringPart);
        char* characters = static_cast<char*>(block) + sizeof(Value::StringNode);
        std::memcpy(characters, text.data(), text.size());
        a_type = static_cast<std::uint32_t>(Value::Kind::kString) | Value::kManagedBit;
        a_payload.node = new (block) Value::StringNode{characters};
        a_handed.storage = block;
        a_handed.managed = true;
        break;
    }
    case VariableKind::kWideString: {
        // Counts bytes, terminator included: with 16-bit characters, three of them need (3 + 1) *
        // 2 = 8. c_str() supplies the terminator for the copy.
        const std::size_t bytes = (a_stored.wide.size() + 1) * sizeof(wchar_t);
        auto* characters = static_cast<wchar_t*>(m_values.Take(bytes, &ValueCharactersPart));
        std::memcpy(characters, a_stored.wide.c_str(), bytes);
        a_type = static_cast<std::uint32_t>(Value::Kind::kStringW);
        a_payload.wideString = characters;
        a_handed.storage = characters;
        break;
    }
    case VariableKind::kBoolean:
        a_type = static_cast<std::uint32_t>(Value::Kind::kBoolean);
        a_payload.boolean = a_stored.value.boolean;
        break;
    case VariableKind::kInt:
        a_type = static_cast<std::uint32_t>(Value::Kind::kInt);
        a_payload.int32 = a_stored.value.int32;
        break;
    case VariableKind::kUInt:
        a_type = static_cast<std::uint32_t>(Value::Kind::kUInt);
        a_payload.uint32 = a_stored.value.uint32;
        break;
    case VariableKind::kNumber:
        a_type = static_cast<std::uint32_t>(Value::Kind::kNumber);
        a_payload.number = a_stored.value.number;
        break;
    case VariableKind::kObject:
        a_type = static_cast<std::uint32_t>(Value::Kind::kObject);
        // Points into the menu's own block, so it needs no storage and becomes inaccessible
        // together with the menu.
        a_payload.object = &m_live->objectStandIn;
        break;
    case VariableKind::kUndefined:
        a_type = static_cast<std::uint32_t>(Value::Kind::kUndefined);
        break;
    }
}

MenuChange::MenuChange(Inside& a_inside, HostMenu& a_menu) : m_inside(a_inside), m_menu(a_menu) { Begin(); }

MenuChange::~MenuChange() { End(); }

void MenuChange::Begin()
{
    // Each menu has its own flag, so changes of different menus do not wait for each other. A
    // thread must not begin a second change of a menu while its first is open, or it would wait
    // for itself.
    m_inside.WaitUntil(m_inside.Menus().changeEnded, [this] { return !m_menu.changing; });
    m_menu.changing = true;
}

void MenuChange::End()
{
    m_menu.changing = false;
    // All menus share this condition variable, so every waiter is woken and checks its own menu's
    // flag; waking just one could pick a thread that waits for another menu.
    m_inside.Menus().changeEnded.NotifyAll();
}

HostMenu& MenuState::Named(std::string_view a_name)
{
    auto found = menus.find(a_name);
    if (found == menus.end()) {
        // keepObjects is read only when the menu is made, so changing it later does not affect
        // menus already in the map.
        found = menus.emplace(std::string(a_name), std::make_unique<HostMenu>(std::string(a_name), keepObjects)).first;
    }
    return *found->second;
}

}  // namespace hostgame::detail
