#include "hostgame/World.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "Console.h"
#include "EventSources.h"
#include "Menus.h"
#include "MsObjectModel.h"
#include "StringPool.h"
#include "WorldState.h"
#include "game/Services.h"

namespace hostgame {
namespace {

std::unique_ptr<World> g_world;
World::State* g_currentState = nullptr;

std::vector<std::unique_ptr<detail::HostMenu>>& RetiredMenus()
{
    static std::vector<std::unique_ptr<detail::HostMenu>> menus;
    return menus;
}

// A plug-in called one of the game's objects through a slot its vtable does not have.
void OnBrokenCall(const std::string& a_text)
{
    if (World::State* state = g_currentState) {
        ++state->brokenCalls;
        state->Complain(a_text);
        return;
    }
    detail::ComplainWithoutWorld(a_text.c_str());
}

}  // namespace

namespace detail {

World::State* CurrentState() noexcept { return g_currentState; }

void ComplainWithoutWorld(const char* a_what) noexcept
{
    std::fprintf(stderr, "game: error: %s (no game world)\n", a_what);
    std::fflush(stderr);
}

std::string Hex(const void* a_pointer)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%llX",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(a_pointer)));
    return buffer;
}

}  // namespace detail

detail::HostMenu& World::State::MenuNamed(std::string_view a_name)
{
    auto found = menus.find(a_name);
    if (found == menus.end()) {
        found = menus.emplace(std::string(a_name), std::make_unique<detail::HostMenu>(std::string(a_name))).first;
    }
    return *found->second;
}

void World::State::Emit(Record::Kind a_kind, std::string a_text, PapyrusCall a_call)
{
    const Record record{a_kind, std::move(a_text), std::move(a_call)};
    if (listener) {
        listener(record);
    }
    if (recording) {
        records.push_back(record);
    }
}

World::World(const WorldOptions& a_options) : m_state(std::make_unique<State>())
{
    m_state->options = a_options;
    detail::ResetCommandTable(a_options);
    detail::g_uiGlobal = a_options.noUi ? nullptr : detail::UiObject();
    msabi::SetBrokenCallHandler(&OnBrokenCall);
}

World::~World() noexcept
{
    if (g_currentState == m_state.get()) {
        g_currentState = nullptr;
    }
    try {
        for (auto& [name, menu] : m_state->menus) {
            menu->Retire();
            RetiredMenus().push_back(std::move(menu));
        }
    } catch (...) {
        // Out of memory while keeping old menus alive: they go with the world.
    }
}

const WorldOptions& World::Options() const noexcept { return m_state->options; }

RE::IMenu* World::Menu(std::string_view a_name) { return m_state->MenuNamed(a_name).GameObject(); }

void World::ShowMenu(std::string_view a_name)
{
    detail::HostMenu& menu = m_state->MenuNamed(a_name);
    const auto observers = m_state->menuObservers;
    for (const auto& observer : observers) {
        try {
            observer(menu.GameObject());
        } catch (...) {
            m_state->Complain("a menu callback let an exception escape for " + std::string(a_name));
        }
    }
    menu.open = true;
    detail::DeliverMenuOpenClose(*m_state, a_name, true);
}

void World::HideMenu(std::string_view a_name)
{
    detail::HostMenu& menu = m_state->MenuNamed(a_name);
    detail::DeliverMenuOpenClose(*m_state, a_name, false);
    menu.open = false;
}

bool World::IsMenuOpen(std::string_view a_name) const
{
    const auto found = m_state->menus.find(a_name);
    return found != m_state->menus.end() && found->second->open;
}

void World::SetMovieState(std::string_view a_menu, MovieState a_state)
{
    m_state->MenuNamed(a_menu).SetMovieState(a_state);
}

void World::OnMenuShown(std::function<void(RE::IMenu*)> a_observer)
{
    m_state->menuObservers.push_back(std::move(a_observer));
}

void World::SetVariable(std::string_view a_menu, std::string_view a_path, const MovieVariable& a_value)
{
    detail::StoredVariable stored;
    stored.value = a_value;
    if (a_value.kind == VariableKind::kWideString) {
        const auto units = Utf8ToUtf16(a_value.text);
        if (units) {
            stored.wide.assign(units->begin(), units->end());
        } else {
            m_state->Complain("SetVariable: the wstring text is not UTF-8; it is kept as bytes");
            stored.wide.assign(a_value.text.begin(), a_value.text.end());
        }
    }
    m_state->MenuNamed(a_menu).variables.insert_or_assign(std::string(a_path), std::move(stored));
}

void World::SetRawVariable(std::string_view a_menu, std::string_view a_path, std::uint32_t a_typeWord,
                           RE::Scaleform::GFx::Value::Payload a_payload)
{
    detail::StoredVariable stored;
    stored.raw = true;
    stored.typeWord = a_typeWord;
    stored.rawPayload = a_payload;
    m_state->MenuNamed(a_menu).variables.insert_or_assign(std::string(a_path), std::move(stored));
}

void World::UnsetVariable(std::string_view a_menu, std::string_view a_path)
{
    auto& variables = m_state->MenuNamed(a_menu).variables;
    if (const auto found = variables.find(a_path); found != variables.end()) {
        variables.erase(found);
    }
}

std::span<const std::string_view> World::EventNames() noexcept { return detail::AccessorEventNames(); }

bool World::DeliverEvent(std::string_view a_name) { return detail::DeliverEvent(*m_state, a_name); }

const std::vector<SinkRegistration>& World::SinkRegistrations() const noexcept
{
    return m_state->registrations;
}

void World::RunConsoleLine(std::string_view a_line)
{
    const std::string line(a_line);
    detail::ExecuteConsoleCommandService(detail::ConsoleObject(), line.c_str());
}

std::span<const RE::Script::SCRIPT_FUNCTION> World::CommandTable() const noexcept
{
    return detail::CommandTable();
}

const RE::Script::SCRIPT_FUNCTION* World::FindCommand(std::string_view a_name) const
{
    for (const RE::Script::SCRIPT_FUNCTION& record : detail::CommandTable()) {
        if (record.functionName && a_name == record.functionName) {
            return &record;
        }
    }
    return nullptr;
}

const std::vector<CommandRun>& World::CommandRuns() const noexcept { return m_state->commandRuns; }

const std::vector<Record>& World::Records() const noexcept { return m_state->records; }

std::vector<std::string> World::RecordTexts(Record::Kind a_kind) const
{
    std::vector<std::string> texts;
    for (const Record& record : m_state->records) {
        if (record.kind == a_kind) {
            texts.push_back(record.text);
        }
    }
    return texts;
}

const std::vector<PapyrusCall>& World::PapyrusCalls() const noexcept { return m_state->papyrusCalls; }

void World::ClearRecords() noexcept
{
    m_state->records.clear();
    m_state->papyrusCalls.clear();
    m_state->commandRuns.clear();
}

void World::SetRecording(bool a_on) noexcept { m_state->recording = a_on; }

void World::SetListener(std::function<void(const Record&)> a_listener)
{
    m_state->listener = std::move(a_listener);
}

Counters World::GetCounters() const noexcept { return m_state->counters; }

std::uint64_t World::BrokenCalls() const noexcept { return m_state->brokenCalls; }

World& CreateWorld(const WorldOptions& a_options)
{
    g_world.reset();
    g_world.reset(new World(a_options));
    g_currentState = g_world->m_state.get();
    return *g_world;
}

World* CurrentWorld() noexcept { return g_world.get(); }

void DestroyWorld() noexcept { g_world.reset(); }

std::span<const ServiceAddress> ServiceAddresses()
{
    static const std::vector<ServiceAddress> services = [] {
        const auto address = [](auto a_pointer) { return reinterpret_cast<std::uintptr_t>(a_pointer); };
        std::vector<ServiceAddress> list{
            {game::ids::GameUI, "GameUI", address(&detail::g_uiGlobal)},
            {game::ids::MakeGameString, "MakeGameString", address(&detail::MakeGameStringService)},
            {game::ids::ReleaseGameString, "ReleaseGameString", address(&detail::ReleaseGameStringService)},
            {game::ids::QueryMenuOpen, "QueryMenuOpen", address(&detail::QueryMenuOpenService)},
        };
        detail::AppendEventServices(list);
        detail::AppendConsoleServices(list);
        std::sort(list.begin(), list.end(),
                  [](const ServiceAddress& a, const ServiceAddress& b) { return a.id < b.id; });
        return list;
    }();
    return services;
}

}  // namespace hostgame
