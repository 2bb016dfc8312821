/*
 * Keeps one current world at a time and carries out what is asked of it: showing and hiding menus,
 * setting variables and faults, delivering events, running console lines and reading records back.
 * CreateWorld destroys the old world, builds the next and only then publishes its parts to the
 * door. Methods that work on the world's parts either pass a lambda to Enter, which hands it an
 * Inside, or take the lock themselves for a short copy or change. The command table, console
 * object, UI global and trap handler lie outside the world, so each constructor sets them anew.
 */
#include "hostgame/World.h"

#include <cstdio>
#include <string>
#include <utility>

#include "Console.h"
#include "Door.h"
#include "EventSources.h"
#include "GameFaults.h"
#include "GuardedPages.h"
#include "HostMenu.h"
#include "MsObjectModel.h"
#include "Recording.h"
#include "UiObject.h"
#include "Values.h"
#include "hostgame/EventNames.h"

namespace hostgame {

namespace detail {

// What one world holds: one part per subsystem, and the lock the door takes. Only this file sees
// the whole; every other file reaches the parts through the door, which hands them out with the
// lock taken.
struct WorldState {
    // Not checked: the door's own way to the parts, used by an Inside alone, which holds the lock
    // from its making to its end.
    WorldParts Parts() KESTROVA_NO_THREAD_SAFETY_ANALYSIS
    {
        return {menus, events, values, console, records, faults, options, lock};
    }

    WorldOptions options;
    kestrova::Mutex lock;
    MenuState menus KESTROVA_GUARDED_BY(lock);
    EventState events KESTROVA_GUARDED_BY(lock);
    ValueLedger values KESTROVA_GUARDED_BY(lock);
    ConsoleState console KESTROVA_GUARDED_BY(lock);
    Recorder records KESTROVA_GUARDED_BY(lock);
    FaultSwitches faults KESTROVA_GUARDED_BY(lock);
    WorldParts parts = Parts();  // last: the parts it names exist before it
};

}  // namespace detail

namespace {

std::unique_ptr<World> g_world;

// Menus of destroyed worlds. The destructor moves them here, so a HostMenu is not destroyed
// together with the world that made it.
std::vector<std::unique_ptr<detail::HostMenu>>& RetiredMenus()
{
    static std::vector<std::unique_ptr<detail::HostMenu>> menus;
    return menus;
}

// A plug-in called one of the game's objects through a slot its vtable does not have.
void OnBrokenCall(const std::string& a_text)
{
    // The trap calls this with the text it built, which serves both as the door's name for the
    // call and as the complaint. The count goes up even while recording is off.
    detail::Door(a_text.c_str(), [&](detail::Inside& a_inside) KESTROVA_REQUIRES(a_inside) {
        ++a_inside.Records().brokenCalls;
        a_inside.Complain(a_text);
    });
}

}  // namespace

// Fills the new state without taking the lock, since no door can reach it yet: CreateWorld makes
// the parts current only after this constructor has returned.
World::World(const WorldOptions& a_options) : m_state(std::make_unique<detail::WorldState>())
{
    m_state->options = a_options;
    m_state->menus.keepObjects = a_options.keepMenus;
    detail::InstallFreedUseHandler();
    detail::ResetCommandTable(a_options);
    detail::ResetConsoleObject();
    // With noUi only the global is null; the static object itself remains, and UiObject() still
    // gives its address.
    detail::g_uiGlobal = a_options.noUi ? nullptr : detail::UiObject();
    msabi::SetBrokenCallHandler(&OnBrokenCall);
}

// Withdraws the parts from the door before touching the menus, so that the current parts never
// point into a state that is being torn down.
World::~World() noexcept
{
    // Compared first, so that a world which is not the current one leaves the current one's parts
    // in place.
    if (detail::CurrentParts() == &m_state->parts) {
        detail::SetCurrentParts(nullptr);
    }
    try {
        for (auto& [name, menu] : m_state->menus.menus) {
            menu->Retire();
            // Leaves a null pointer in the map, which is harmless because the map goes with
            // m_state right after. If push_back throws, the menu has not been moved and is still
            // owned by the map.
            RetiredMenus().push_back(std::move(menu));
        }
    } catch (...) {
        // Out of memory while keeping old menus alive: they go with the world.
    }
}

const WorldOptions& World::Options() const noexcept { return m_state->options; }

RE::IMenu* World::Menu(std::string_view a_name)
{
    return detail::Enter(m_state->parts, [&](detail::Inside& a_inside) KESTROVA_REQUIRES(a_inside) {
        return a_inside.Menus().Named(a_name).GameObject();
    });
}

// The order decides what a plug-in sees: observers get the menu's object before this showing sets
// the open flag, while sinks of the opening event already find the menu open.
void World::ShowMenu(std::string_view a_name)
{
    detail::Enter(m_state->parts, [&](detail::Inside& a_inside) KESTROVA_REQUIRES(a_inside) {
        detail::HostMenu& menu = a_inside.Menus().Named(a_name);
        // Lives to the end of the lambda, so it spans the observers, the flag and the event
        // delivery.
        const detail::MenuChange change(a_inside, menu);
        RE::IMenu* const object = menu.GameObject();  // made anew if the menu was freed
        // A copy, so the loop does not depend on the list staying unchanged while plug-in code
        // runs. An observer added meanwhile is first called at the next ShowMenu.
        const auto observers = a_inside.Menus().observers;
        for (const auto& observer : observers) {
            a_inside.CallPlugin(detail::PluginCall::kMenuCallback, a_name, [&] { observer(object); });
        }
        menu.open = true;
        detail::DeliverMenuOpenClose(a_inside, a_name, true);
    });
}

// Mirrors ShowMenu: sinks of the closing event still find the flag as it was and the object not
// yet freed by this call; the flag falls next and the object goes last.
void World::HideMenu(std::string_view a_name)
{
    detail::Enter(m_state->parts, [&](detail::Inside& a_inside) KESTROVA_REQUIRES(a_inside) {
        detail::HostMenu& menu = a_inside.Menus().Named(a_name);
        const detail::MenuChange change(a_inside, menu);
        detail::DeliverMenuOpenClose(a_inside, a_name, false);
        menu.open = false;
        menu.FreeObject();  // after the closing event's delivery has returned, as the game does
    });
}

bool World::IsMenuOpen(std::string_view a_name) const
{
    return detail::Enter(m_state->parts, [&](detail::Inside& a_inside) KESTROVA_REQUIRES(a_inside) {
        const auto& menus = a_inside.Menus().menus;
        // Searches the map directly instead of going through Named: a name it does not hold simply
        // means not open.
        const auto found = menus.find(a_name);
        return found != menus.end() && found->second->open;
    });
}

void World::SetFault(FaultSite a_site, FaultKind a_kind)
{
    detail::Enter(m_state->parts, [&](detail::Inside& a_inside) KESTROVA_REQUIRES(a_inside) {
        a_inside.Faults().At(a_site) = a_kind;
    });
}

void World::SetMovieState(std::string_view a_menu, MovieState a_state)
{
    detail::Enter(m_state->parts, [&](detail::Inside& a_inside) KESTROVA_REQUIRES(a_inside) {
        a_inside.Menus().Named(a_menu).SetMovieState(a_state);
    });
}

void World::OnMenuShown(std::function<void(RE::IMenu*)> a_observer)
{
    detail::Enter(m_state->parts, [&](detail::Inside& a_inside) KESTROVA_REQUIRES(a_inside) {
        a_inside.Menus().observers.push_back(std::move(a_observer));
    });
}

// Stores a value for the movie path. Only a wide string needs a second form, converted here once;
// other kinds leave stored.wide empty.
void World::SetVariable(std::string_view a_menu, std::string_view a_path, const MovieVariable& a_value)
{
    detail::Enter(m_state->parts, [&](detail::Inside& a_inside) KESTROVA_REQUIRES(a_inside) {
        detail::StoredVariable stored;
        stored.value = a_value;
        if (a_value.kind == VariableKind::kWideString) {
            const auto units = Utf8ToUtf16(a_value.text);
            if (units) {
                // One element per UTF-16 unit: the two UTF-8 bytes C3 A9 become the single unit
                // 00E9, and a character above FFFF takes two units.
                stored.wide.assign(units->begin(), units->end());
            } else {
                a_inside.Complain("SetVariable: the wstring text is not UTF-8; it is kept as bytes");
                // One element per byte, so a text of three bytes gives three elements. The
                // variable is still set after the complaint.
                stored.wide.assign(a_value.text.begin(), a_value.text.end());
            }
        }
        // Replaces the whole entry, so nothing of an earlier value at this path remains, raw or
        // not.
        a_inside.Menus().Named(a_menu).variables.insert_or_assign(std::string(a_path), std::move(stored));
    });
}

// Keeps the type word and payload exactly as given, with no conversion or check against each
// other; the raw mark tells such an entry from one made by SetVariable.
void World::SetRawVariable(std::string_view a_menu, std::string_view a_path, std::uint32_t a_typeWord,
                           RE::Scaleform::GFx::Value::Payload a_payload)
{
    detail::Enter(m_state->parts, [&](detail::Inside& a_inside) KESTROVA_REQUIRES(a_inside) {
        detail::StoredVariable stored;
        stored.raw = true;
        stored.typeWord = a_typeWord;
        stored.rawPayload = a_payload;
        a_inside.Menus().Named(a_menu).variables.insert_or_assign(std::string(a_path), std::move(stored));
    });
}

void World::UnsetVariable(std::string_view a_menu, std::string_view a_path)
{
    detail::Enter(m_state->parts, [&](detail::Inside& a_inside) KESTROVA_REQUIRES(a_inside) {
        auto& variables = a_inside.Menus().Named(a_menu).variables;
        // A path that was never set is left alone without a complaint.
        if (const auto found = variables.find(a_path); found != variables.end()) {
            variables.erase(found);
        }
    });
}

std::span<const std::string_view> World::EventNames() noexcept { return kEventNames; }

std::optional<std::size_t> World::DeliverEvent(std::string_view a_name)
{
    return detail::Enter(m_state->parts, [&](detail::Inside& a_inside) KESTROVA_REQUIRES(a_inside) {
        return detail::DeliverEvent(a_inside, a_name);
    });
}

// Returns a copy, made before the guard releases the lock, so the caller can walk it while later
// registrations change the original.
std::vector<SinkRegistration> World::SinkRegistrations() const
{
    const kestrova::MutexLock guard(m_state->lock);
    return m_state->events.registrations;
}

void World::RunConsoleLine(std::string_view a_line)
{
    // Copied because a string_view need not end in a null character, while RunConsoleLine takes a
    // C string.
    const std::string line(a_line);
    // The console of the moment the lock is taken: read before it, the object could be replaced
    // in between and the typed line refused.
    detail::Enter(m_state->parts, [&](detail::Inside& a_inside) KESTROVA_REQUIRES(a_inside) {
        detail::RunConsoleLine(a_inside, line.c_str(), true);
    });
}

void* World::ReplaceConsoleObject()
{
    return detail::Enter(m_state->parts, [&](detail::Inside& a_inside) KESTROVA_REQUIRES(a_inside) {
        return detail::ReplaceConsoleObject(a_inside);
    });
}

std::span<const RE::Script::SCRIPT_FUNCTION> World::CommandTable() const noexcept
{
    return detail::CommandTable();
}

// Compares names exactly, case included, and returns the first match, or null when there is none.
// The pointer leads into the table shared by all worlds, which the next world's constructor
// resets.
const RE::Script::SCRIPT_FUNCTION* World::FindCommand(std::string_view a_name) const
{
    for (const RE::Script::SCRIPT_FUNCTION& record : detail::CommandTable()) {
        // Records without a name are skipped; comparing a string_view with a null pointer would be
        // undefined.
        if (record.functionName && a_name == record.functionName) {
            return &record;
        }
    }
    return nullptr;
}

std::vector<CommandRun> World::CommandRuns() const
{
    const kestrova::MutexLock guard(m_state->lock);
    return m_state->console.commandRuns;
}

std::vector<Record> World::Records() const
{
    const kestrova::MutexLock guard(m_state->lock);
    return m_state->records.records;
}

// Filters inside the door, so only the matching texts are copied, in the order they were recorded.
std::vector<std::string> World::RecordTexts(Record::Kind a_kind) const
{
    return detail::Enter(m_state->parts, [&](detail::Inside& a_inside) KESTROVA_REQUIRES(a_inside) {
        std::vector<std::string> texts;
        for (const Record& record : a_inside.Records().records) {
            if (record.kind == a_kind) {
                texts.push_back(record.text);
            }
        }
        return texts;
    });
}

std::vector<PapyrusCall> World::PapyrusCalls() const
{
    const kestrova::MutexLock guard(m_state->lock);
    return m_state->records.papyrusCalls;
}

// Empties the kept records, Papyrus calls and command runs together. The value counters, broken
// call count, console refusals, recording switch and listener stay as they are.
void World::ClearRecords() noexcept
{
    const kestrova::MutexLock guard(m_state->lock);
    m_state->records.records.clear();
    m_state->records.papyrusCalls.clear();
    m_state->console.commandRuns.clear();
}

void World::SetRecording(bool a_on) noexcept
{
    const kestrova::MutexLock guard(m_state->lock);
    // Takes effect from the next record on; those already kept stay until ClearRecords.
    m_state->records.on = a_on;
}

// Replaces the previous listener. An empty function ends listening, since Emit tests it before
// each call.
void World::SetListener(std::function<void(const Record&)> a_listener)
{
    detail::Enter(m_state->parts, [&](detail::Inside& a_inside) KESTROVA_REQUIRES(a_inside) {
        a_inside.Records().listener = std::move(a_listener);
    });
}

Counters World::GetCounters() const noexcept
{
    const kestrova::MutexLock guard(m_state->lock);
    return m_state->values.counters;
}

std::uint64_t World::BrokenCalls() const noexcept
{
    const kestrova::MutexLock guard(m_state->lock);
    return m_state->records.brokenCalls;
}

ConsoleRefusals World::RefusedConsoleLines() const
{
    const kestrova::MutexLock guard(m_state->lock);
    return m_state->console.refusals;
}

// The returned reference holds until the next CreateWorld or DestroyWorld.
World& CreateWorld(const WorldOptions& a_options)
{
    // Needed although the next line resets too: that one builds the new world before it drops the
    // old, so the constructor would reset the shared tables while the old world was still current.
    g_world.reset();
    g_world.reset(new World(a_options));
    detail::SetCurrentParts(&g_world->m_state->parts);
    return *g_world;
}

// Null before the first CreateWorld and after DestroyWorld.
World* CurrentWorld() noexcept { return g_world.get(); }

void DestroyWorld() noexcept { g_world.reset(); }

}  // namespace hostgame
