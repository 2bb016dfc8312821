#include "hostgame/World.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "game/Services.h"
#include "hostgame/ConsoleSyntax.h"

namespace hostgame {

using RE::BSEventNotifyControl;
using RE::BSTEventDetail::SinkBase;
using RE::Scaleform::GFx::Value;

namespace detail {

// --- the game's globals and sources: static, so every world shares their addresses -----------

// A source as the plug-in holds it: an opaque address that the game maps back to its sink list.
struct HostEventSource {
    std::uint32_t index;
};

inline constexpr std::size_t kAccessorSourceCount = 13;
inline constexpr std::size_t kMenuOpenCloseSourceIndex = kAccessorSourceCount;
inline constexpr std::size_t kSourceCount = kAccessorSourceCount + 1;

HostEventSource g_accessorSources[kAccessorSourceCount] = {
    {0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}, {10}, {11}, {12}};

// The UI object. Only its menu open/close source is reached from outside, at the offset the
// plug-in's declaration of the UI gives; the words before it stand for the game's own members.
struct HostUiObject {
    std::uint64_t gameMembers[3];
    HostEventSource menuOpenCloseSource;
};
static_assert(offsetof(HostUiObject, menuOpenCloseSource) == RE::UI::kMenuOpenCloseSourceOffset);
HostUiObject g_uiObject{{}, {static_cast<std::uint32_t>(kMenuOpenCloseSourceIndex)}};

// The objects the console functions work on: only their addresses matter.
struct ConsoleObject {
    std::uint64_t gameMembers[4];
};
ConsoleObject g_consoleObject{};
ConsoleObject g_consoleOutputObject{};

// The globals the plug-in reads through the address library.
RE::UI* g_uiGlobal = nullptr;
void* g_consoleGlobal = &g_consoleObject;
void* g_consoleOutputGlobal = &g_consoleOutputObject;

// Numbers of the command table: 0x1000 up to the closing record 0x1245, "SetSubgraphToDebug"
// in between (the plug-in scans while the number is below 0x1245).
inline constexpr std::uint32_t kFirstCommandNumber = 0x1000;
inline constexpr std::uint32_t kClosingCommandNumber = 0x1245;
inline constexpr std::uint32_t kSetSubgraphToDebugNumber = 0x1190;
inline constexpr std::size_t kCommandCount = kClosingCommandNumber - kFirstCommandNumber + 1;
RE::Script::SCRIPT_FUNCTION g_commandTable[kCommandCount]{};

}  // namespace detail

namespace {

using namespace detail;

std::unique_ptr<World> g_world;
World::State* g_currentState = nullptr;

World::State* CurrentState() noexcept { return g_currentState; }

// The game's string pool: texts live as long as the process, so a handle that outlives a world
// still names readable text.
std::unordered_set<std::string>& StringPool()
{
    static std::unordered_set<std::string> pool;
    return pool;
}

const char* PoolText(std::string_view a_text)
{
    return StringPool().emplace(a_text).first->c_str();
}

bool IsPoolText(const char* a_text)
{
    const auto& pool = StringPool();
    const auto found = pool.find(a_text);
    return found != pool.end() && found->c_str() == a_text;
}

// Used when no world is there to record a complaint.
void ComplainWithoutWorld(const char* a_what) noexcept
{
    std::fprintf(stderr, "game: error: %s (no game world)\n", a_what);
    std::fflush(stderr);
}

// --- movies --------------------------------------------------------------------------------

struct StoredVariable {
    std::uint32_t typeWord = 0;
    Value::Payload rawPayload{.object = nullptr};
    bool raw = false;
    MovieVariable value;
    std::wstring wide;  // kWideString: the text in 16-bit characters
};

// Hands released values back to the world that filled them.
class MovieObjectInterface final : public RE::Scaleform::GFx::ObjectInterface {
public:
    void ReleaseValue(Value& a_value) noexcept override;
};
MovieObjectInterface g_movieInterface;

class HostMenu;

class HostMovieRoot final : public RE::Scaleform::GFx::ASMovieRootBase {
public:
    explicit HostMovieRoot(HostMenu& a_menu) : m_menu(a_menu) {}
    bool GetVariable(Value* a_value, const char* a_path) const override;

private:
    HostMenu& m_menu;
};

class HostMenu final : public RE::IMenu {
public:
    explicit HostMenu(std::string a_name) : m_name(std::move(a_name)), m_root(*this)
    {
        SetMovieState(MovieState::kMovieWithRoot);
    }

    const char* GetMenuName() const override { return m_name.c_str(); }

    void SetMovieState(MovieState a_state) noexcept
    {
        m_movie.asMovieRoot = a_state == MovieState::kMovieWithRoot ? &m_root : nullptr;
        uiMovie = a_state == MovieState::kNoMovie ? nullptr : &m_movie;
    }

    // A menu of a world that ended: kept alive for plug-ins still holding it, with no content.
    void Retire() noexcept { variables.clear(); }

    std::map<std::string, StoredVariable, std::less<>> variables;
    bool open = false;
    std::uint64_t objectStandIn = 0;  // what kObject values point at

private:
    std::string m_name;
    RE::Scaleform::GFx::Movie m_movie;
    HostMovieRoot m_root;
};

std::vector<std::unique_ptr<HostMenu>>& RetiredMenus()
{
    static std::vector<std::unique_ptr<HostMenu>> menus;
    return menus;
}

// A movie-managed string handed out: the node the value's payload points at, with its own copy
// of the characters, freed when the value is released.
struct ManagedNode {
    Value::StringNode node{nullptr};
    std::string characters;
};

// --- events ----------------------------------------------------------------------------------

using Deliverer = BSEventNotifyControl (*)(SinkBase* a_sink, void* a_source);

template <class Event>
BSEventNotifyControl DeliverStarMapEvent(SinkBase* a_sink, void* a_source)
{
    const Event event{};
    return static_cast<RE::BSTEventSink<Event>*>(a_sink)->ProcessEvent(
        event, static_cast<RE::BSTEventSource<Event>*>(a_source));
}

struct EventType {
    std::string_view name;
    std::uint64_t accessorId;
    Deliverer deliver;
};

template <std::size_t Index>
void* SourceAccessor() noexcept
{
    return &g_accessorSources[Index];
}

constexpr std::array<EventType, kAccessorSourceCount> kEventTypes{{
    {"StarMapMenu_LandingInputInProgress", game::ids::LandingInputInProgressSource,
     &DeliverStarMapEvent<Events::StarMapMenu_LandingInputInProgress>},
    {"StarMapMenu_MarkerGroupContainerVisibilityChanged",
     game::ids::MarkerGroupContainerVisibilityChangedSource,
     &DeliverStarMapEvent<Events::StarMapMenu_MarkerGroupContainerVisibilityChanged>},
    {"StarMapMenu_MarkerGroupEntryClicked", game::ids::MarkerGroupEntryClickedSource,
     &DeliverStarMapEvent<Events::StarMapMenu_MarkerGroupEntryClicked>},
    {"StarMapMenu_MarkerGroupEntryHoverChanged", game::ids::MarkerGroupEntryHoverChangedSource,
     &DeliverStarMapEvent<Events::StarMapMenu_MarkerGroupEntryHoverChanged>},
    {"StarMapMenu_ShowRealCursor", game::ids::ShowRealCursorSource,
     &DeliverStarMapEvent<Events::StarMapMenu_ShowRealCursor>},
    {"StarMapMenu_QuickSelectChange", game::ids::QuickSelectChangeSource,
     &DeliverStarMapEvent<Events::StarMapMenu_QuickSelectChange>},
    {"StarMapMenu_OnHintButtonClicked", game::ids::OnHintButtonClickedSource,
     &DeliverStarMapEvent<Events::StarMapMenu_OnHintButtonClicked>},
    {"StarMapMenu_Galaxy_FocusSystem", game::ids::Galaxy_FocusSystemSource,
     &DeliverStarMapEvent<Events::StarMapMenu_Galaxy_FocusSystem>},
    {"StarMapMenu_OnCancel", game::ids::OnCancelSource,
     &DeliverStarMapEvent<Events::StarMapMenu_OnCancel>},
    {"StarMapMenu_OnClearRoute", game::ids::OnClearRouteSource,
     &DeliverStarMapEvent<Events::StarMapMenu_OnClearRoute>},
    {"StarMapMenu_OnOutpostEntrySelected", game::ids::OnOutpostEntrySelectedSource,
     &DeliverStarMapEvent<Events::StarMapMenu_OnOutpostEntrySelected>},
    {"StarMapMenu_ExecuteRoute", game::ids::ExecuteRouteSource,
     &DeliverStarMapEvent<Events::StarMapMenu_ExecuteRoute>},
    {"SaveLoadEvent", game::ids::SaveLoadEventSource, &DeliverStarMapEvent<Events::SaveLoadEvent>},
}};

constexpr std::string_view kMenuOpenCloseEventName = "MenuOpenCloseEvent";

constexpr std::array<std::string_view, kAccessorSourceCount> kEventNames = [] {
    std::array<std::string_view, kAccessorSourceCount> names{};
    for (std::size_t i = 0; i < kEventTypes.size(); ++i) {
        names[i] = kEventTypes[i].name;
    }
    return names;
}();

std::string_view SourceName(std::size_t a_index) noexcept
{
    return a_index < kAccessorSourceCount ? kEventTypes[a_index].name : kMenuOpenCloseEventName;
}

// The index of a source address, or kSourceCount for an address that is no source.
std::size_t SourceIndex(const void* a_source) noexcept
{
    for (std::size_t i = 0; i < kAccessorSourceCount; ++i) {
        if (a_source == &g_accessorSources[i]) {
            return i;
        }
    }
    return a_source == &g_uiObject.menuOpenCloseSource ? kMenuOpenCloseSourceIndex : kSourceCount;
}

std::string Hex(const void* a_pointer)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%llX",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(a_pointer)));
    return buffer;
}

// The game's own command handler: records what it received.
bool GameCommandHandler(const RE::Script::SCRIPT_PARAMETER*, const RE::Script::ParsedParameters*,
                        void*, void*, void*, void*, double*, std::uint32_t*) noexcept;

RE::Script::SCRIPT_PARAMETER g_gameCommandParameter{"text", 0, 1};

// Command names live as long as the process: the plug-in may keep pointers to them.
const char* CommandName(std::uint32_t a_number)
{
    if (a_number == kSetSubgraphToDebugNumber) {
        return "SetSubgraphToDebug";
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "HostCommand%04X", static_cast<unsigned>(a_number));
    return PoolText(buffer);
}

void ResetCommandTable(const WorldOptions& a_options)
{
    for (std::size_t i = 0; i < kCommandCount; ++i) {
        RE::Script::SCRIPT_FUNCTION& record = g_commandTable[i];
        record = RE::Script::SCRIPT_FUNCTION{};
        const auto number = static_cast<std::uint32_t>(kFirstCommandNumber + i);
        const bool removed = a_options.noSetSubgraphToDebug && number == kSetSubgraphToDebugNumber;
        record.functionName = removed ? PoolText("HostCommandRemoved") : CommandName(number);
        record.shortName = "";
        record.output = number;
        record.helpString = "";
        record.paramCount = 1;
        record.params = &g_gameCommandParameter;
        record.executeFunction = &GameCommandHandler;
    }
}

std::size_t CountTakenOverCommands() noexcept
{
    std::size_t count = 0;
    for (const RE::Script::SCRIPT_FUNCTION& record : g_commandTable) {
        if (record.executeFunction != &GameCommandHandler) {
            ++count;
        }
    }
    return count;
}

const RE::Script::SCRIPT_FUNCTION* LookUpCommand(std::string_view a_name) noexcept
{
    for (const RE::Script::SCRIPT_FUNCTION& record : g_commandTable) {
        const bool byName = record.functionName && EqualsIgnoringCase(record.functionName, a_name);
        const bool byShortName = record.shortName && record.shortName[0] != '\0' &&
                                 EqualsIgnoringCase(record.shortName, a_name);
        if (byName || byShortName) {
            return &record;
        }
    }
    return nullptr;
}

}  // namespace

// --- the world's state -------------------------------------------------------------------------

struct World::State {
    WorldOptions options;
    std::map<std::string, std::unique_ptr<HostMenu>, std::less<>> menus;
    std::array<std::vector<SinkBase*>, kSourceCount> sinks;
    std::vector<SinkRegistration> registrations;
    std::vector<std::function<void(RE::IMenu*)>> menuObservers;

    std::vector<Record> records;
    std::vector<PapyrusCall> papyrusCalls;
    std::vector<CommandRun> commandRuns;
    bool recording = true;
    std::function<void(const Record&)> listener;

    Counters counters;
    std::unordered_map<const Value*, std::unique_ptr<ManagedNode>> outstandingValues;
    std::vector<const RE::Script::SCRIPT_FUNCTION*> runningCommands;

    HostMenu& MenuNamed(std::string_view a_name)
    {
        auto found = menus.find(a_name);
        if (found == menus.end()) {
            found = menus.emplace(std::string(a_name), std::make_unique<HostMenu>(std::string(a_name)))
                        .first;
        }
        return *found->second;
    }

    void Emit(Record::Kind a_kind, std::string a_text, PapyrusCall a_call = {})
    {
        const Record record{a_kind, std::move(a_text), std::move(a_call)};
        if (listener) {
            listener(record);
        }
        if (recording) {
            records.push_back(record);
        }
    }

    void Complain(std::string a_text) { Emit(Record::Kind::kComplaint, std::move(a_text)); }

    void DeliverMenuOpenClose(std::string_view a_menu, bool a_opening)
    {
        RE::MenuOpenCloseEvent event;
        event.menuName.data = PoolText(a_menu);  // the game's own handle: not counted
        event.opening = a_opening;
        auto* source = reinterpret_cast<RE::BSTEventSource<RE::MenuOpenCloseEvent>*>(
            &g_uiObject.menuOpenCloseSource);
        const auto receivers = sinks[kMenuOpenCloseSourceIndex];  // a sink may register more
        for (SinkBase* sink : receivers) {
            BSEventNotifyControl result = BSEventNotifyControl::kContinue;
            try {
                result = static_cast<RE::BSTEventSink<RE::MenuOpenCloseEvent>*>(sink)->ProcessEvent(
                    event, source);
            } catch (...) {
                Complain("a MenuOpenCloseEvent sink let an exception escape");
            }
            if (result == BSEventNotifyControl::kStop) {
                break;
            }
        }
    }

    void RunLine(const char* a_line);
};

// --- the game functions the plug-in calls ------------------------------------------------------

namespace {

void RegisterEventSinkService(void* a_source, SinkBase* a_sink) noexcept
{
    World::State* state = CurrentState();
    if (!state) {
        ComplainWithoutWorld("RegisterEventSink called");
        return;
    }
    try {
        const std::size_t index = SourceIndex(a_source);
        if (index == kSourceCount) {
            state->Complain("RegisterEventSink: " + Hex(a_source) + " is no event source of the game");
            return;
        }
        if (!a_sink) {
            state->Complain("RegisterEventSink: null sink for " + std::string(SourceName(index)));
            return;
        }
        state->sinks[index].push_back(a_sink);
        state->registrations.push_back({std::string(SourceName(index)), a_sink, CountTakenOverCommands()});
    } catch (...) {
        std::fputs("game: error: RegisterEventSink ran out of memory\n", stderr);
    }
}

RE::GameString* MakeGameStringService(RE::GameString* a_string, const char* a_text,
                                      std::uint32_t) noexcept
{
    World::State* state = CurrentState();
    if (!state) {
        ComplainWithoutWorld("MakeGameString called");
        return a_string;
    }
    try {
        if (!a_string) {
            state->Complain("MakeGameString: null string handle");
            return a_string;
        }
        if (a_string->data) {
            state->Complain("MakeGameString: the handle was not zeroed (it still names \"" +
                            std::string(a_string->data) + "\")");
        }
        a_string->data = PoolText(a_text ? a_text : "");
        ++state->counters.gameStrings;
    } catch (...) {
        std::fputs("game: error: MakeGameString ran out of memory\n", stderr);
    }
    return a_string;
}

void ReleaseGameStringService(RE::GameString* a_string) noexcept
{
    World::State* state = CurrentState();
    if (!state) {
        ComplainWithoutWorld("ReleaseGameString called");
        return;
    }
    try {
        if (!a_string) {
            state->Complain("ReleaseGameString: null string handle");
            return;
        }
        if (!a_string->data) {
            return;  // an empty handle names nothing to give back
        }
        if (!IsPoolText(a_string->data)) {
            state->Complain("ReleaseGameString: the handle names no text of the game's pool");
            return;
        }
        a_string->data = nullptr;
        --state->counters.gameStrings;
    } catch (...) {
        std::fputs("game: error: ReleaseGameString failed\n", stderr);
    }
}

std::uint8_t QueryMenuOpenService(RE::UI* a_ui, const RE::GameString* a_menuName) noexcept
{
    World::State* state = CurrentState();
    if (!state) {
        ComplainWithoutWorld("QueryMenuOpen called");
        return 0;
    }
    try {
        if (a_ui != reinterpret_cast<RE::UI*>(&g_uiObject)) {
            state->Complain("QueryMenuOpen: " + Hex(a_ui) + " is not the UI object");
            return 0;
        }
        if (!a_menuName || !a_menuName->data) {
            return 0;
        }
        const auto found = state->menus.find(std::string_view(a_menuName->data));
        return found != state->menus.end() && found->second->open ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

void ExecuteConsoleCommandService(void* a_console, const char* a_line) noexcept
{
    World::State* state = CurrentState();
    if (!state) {
        ComplainWithoutWorld("ExecuteConsoleCommand called");
        return;
    }
    try {
        if (a_console != &g_consoleObject) {
            state->Complain("ExecuteConsoleCommand: " + Hex(a_console) + " is not the console object");
            return;
        }
        if (!a_line) {
            state->Complain("ExecuteConsoleCommand: null line");
            return;
        }
        state->RunLine(a_line);
    } catch (...) {
        std::fputs("game: error: the console failed to run a line\n", stderr);
    }
}

void PrintToConsoleService(void* a_output, const char* a_format, std::va_list a_args) noexcept
{
    World::State* state = CurrentState();
    if (!state) {
        ComplainWithoutWorld("PrintToConsole called");
        return;
    }
    try {
        if (a_output != &g_consoleOutputObject) {
            state->Complain("PrintToConsole: " + Hex(a_output) + " is not the console output object");
            return;
        }
        if (!a_format) {
            state->Complain("PrintToConsole: null format");
            return;
        }
        std::va_list measure;
        va_copy(measure, a_args);
        const int length = std::vsnprintf(nullptr, 0, a_format, measure);
        va_end(measure);
        if (length < 0) {
            state->Complain("PrintToConsole: the format \"" + std::string(a_format) + "\" is malformed");
            return;
        }
        std::string text(static_cast<std::size_t>(length) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), a_format, a_args);
        text.resize(static_cast<std::size_t>(length));
        state->Emit(Record::Kind::kConsolePrint, std::move(text));
    } catch (...) {
        std::fputs("game: error: PrintToConsole failed\n", stderr);
    }
}

bool GameCommandHandler(const RE::Script::SCRIPT_PARAMETER*, const RE::Script::ParsedParameters* a_parsed,
                        void*, void*, void*, void*, double*, std::uint32_t*) noexcept
{
    World::State* state = CurrentState();
    if (!state || state->runningCommands.empty() || !a_parsed) {
        return false;
    }
    if (!state->recording) {
        return true;
    }
    try {
        state->commandRuns.push_back(
            {state->runningCommands.back()->functionName,
             std::string(a_parsed->text, a_parsed->textLength)});
    } catch (...) {
        return false;
    }
    return true;
}

void MovieObjectInterface::ReleaseValue(Value& a_value) noexcept
{
    World::State* state = CurrentState();
    if (!state) {
        ComplainWithoutWorld("a GFx value was released");
        return;
    }
    const auto found = state->outstandingValues.find(&a_value);
    if (found == state->outstandingValues.end()) {
        state->Complain("ReleaseValue: " + Hex(&a_value) + " is no value the movie handed out");
        return;
    }
    if (found->second) {
        --state->counters.managedStrings;
    }
    --state->counters.gfxValues;
    state->outstandingValues.erase(found);
}
}  // namespace

// The console: one line, as typed.
void World::State::RunLine(const char* a_line)
{
    Emit(Record::Kind::kConsoleLine, a_line);
    const CommandLine line = ParseCommandLine(a_line);
    if (line.name.empty()) {
        return;
    }
    if (EqualsIgnoringCase(line.name, "CGF")) {
        const std::string_view full(a_line);
        const auto afterName = static_cast<std::size_t>(line.name.data() - a_line) + line.name.size();
        const CgfCall call = ParseCgfArguments(full.substr(afterName));
        if (!call.error.empty()) {
            Emit(Record::Kind::kConsolePrint, call.error);
            return;
        }
        std::string text = std::string(call.script) + "." + std::string(call.function);
        if (!call.arguments.empty()) {
            text += " ";
            text += call.arguments;
        }
        PapyrusCall made{std::string(call.script), std::string(call.function),
                         std::string(call.arguments)};
        if (recording) {
            papyrusCalls.push_back(made);
        }
        Emit(Record::Kind::kPapyrusCall, std::move(text), std::move(made));
        return;
    }
    const RE::Script::SCRIPT_FUNCTION* command = LookUpCommand(line.name);
    if (!command) {
        Emit(Record::Kind::kConsolePrint,
             "Script command \"" + std::string(line.name) + "\" not found.");
        return;
    }
    if (!line.error.empty()) {
        Emit(Record::Kind::kConsolePrint, std::string(line.name) + ": " + line.error);
        return;
    }
    if (!command->executeFunction) {
        Complain("the command table entry \"" + std::string(line.name) + "\" has no handler");
        return;
    }
    RE::Script::ParsedParameters parsed{};
    parsed.textLength = static_cast<std::uint8_t>(line.parameter.size());
    std::memcpy(parsed.text, line.parameter.data(), line.parameter.size());
    double result = 0.0;
    std::uint32_t opcodeOffset = 0;
    runningCommands.push_back(command);
    try {
        command->executeFunction(command->params, &parsed, nullptr, nullptr, nullptr, nullptr,
                                 &result, &opcodeOffset);
    } catch (...) {
        Complain("the handler of \"" + std::string(line.name) + "\" let an exception escape");
    }
    runningCommands.pop_back();
}

bool HostMovieRoot::GetVariable(Value* a_value, const char* a_path) const
{
    World::State* state = CurrentState();
    if (!state) {
        ComplainWithoutWorld("GetMovieVariable called");
        return false;
    }
    try {
        if (!a_value || !a_path) {
            state->Complain("GetMovieVariable: null value holder or path");
            return false;
        }
        const auto found = m_menu.variables.find(std::string_view(a_path));
        if (found == m_menu.variables.end()) {
            return false;
        }
        if (a_value->objectInterface || a_value->type != 0) {
            state->Complain("GetMovieVariable: the value holder was not undefined; its old content "
                            "is released first");
            a_value->Release();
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
            a_value->payload.object = &m_menu.objectStandIn;
            break;
        case VariableKind::kUndefined:
            a_value->type = static_cast<std::uint32_t>(Value::Kind::kUndefined);
            a_value->payload.object = nullptr;
            break;
        }
        const bool isManaged = managed != nullptr;
        state->outstandingValues[a_value] = std::move(managed);
        a_value->objectInterface = &g_movieInterface;
        ++state->counters.gfxValues;
        if (isManaged) {
            ++state->counters.managedStrings;
        }
        return true;
    } catch (...) {
        return false;
    }
}

// --- World -----------------------------------------------------------------------------------

World::World(const WorldOptions& a_options) : m_state(std::make_unique<State>())
{
    m_state->options = a_options;
    ResetCommandTable(a_options);
    g_uiGlobal = a_options.noUi ? nullptr : reinterpret_cast<RE::UI*>(&g_uiObject);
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

RE::IMenu* World::Menu(std::string_view a_name) { return &m_state->MenuNamed(a_name); }

void World::ShowMenu(std::string_view a_name)
{
    HostMenu& menu = m_state->MenuNamed(a_name);
    const auto observers = m_state->menuObservers;
    for (const auto& observer : observers) {
        try {
            observer(&menu);
        } catch (...) {
            m_state->Complain("a menu callback let an exception escape for " + std::string(a_name));
        }
    }
    menu.open = true;
    m_state->DeliverMenuOpenClose(a_name, true);
}

void World::HideMenu(std::string_view a_name)
{
    HostMenu& menu = m_state->MenuNamed(a_name);
    m_state->DeliverMenuOpenClose(a_name, false);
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
    StoredVariable stored;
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
                           Value::Payload a_payload)
{
    StoredVariable stored;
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

std::span<const std::string_view> World::EventNames() noexcept { return kEventNames; }

bool World::DeliverEvent(std::string_view a_name)
{
    for (std::size_t index = 0; index < kEventTypes.size(); ++index) {
        if (kEventTypes[index].name != a_name) {
            continue;
        }
        const auto receivers = m_state->sinks[index];  // a sink may register more
        for (SinkBase* sink : receivers) {
            BSEventNotifyControl result = BSEventNotifyControl::kContinue;
            try {
                result = kEventTypes[index].deliver(sink, &g_accessorSources[index]);
            } catch (...) {
                m_state->Complain("a " + std::string(a_name) + " sink let an exception escape");
            }
            if (result == BSEventNotifyControl::kStop) {
                break;
            }
        }
        return true;
    }
    return false;
}

const std::vector<SinkRegistration>& World::SinkRegistrations() const noexcept
{
    return m_state->registrations;
}

void World::RunConsoleLine(std::string_view a_line)
{
    const std::string line(a_line);
    ExecuteConsoleCommandService(g_consoleGlobal, line.c_str());
}

std::span<const RE::Script::SCRIPT_FUNCTION> World::CommandTable() const noexcept
{
    return g_commandTable;
}

const RE::Script::SCRIPT_FUNCTION* World::FindCommand(std::string_view a_name) const
{
    for (const RE::Script::SCRIPT_FUNCTION& record : g_commandTable) {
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
        auto address = [](auto a_pointer) { return reinterpret_cast<std::uintptr_t>(a_pointer); };
        std::vector<ServiceAddress> list{
            {game::ids::RegisterEventSink, "RegisterEventSink", address(&RegisterEventSinkService)},
            {game::ids::GameUI, "GameUI", address(&g_uiGlobal)},
            {game::ids::MakeGameString, "MakeGameString", address(&MakeGameStringService)},
            {game::ids::ReleaseGameString, "ReleaseGameString", address(&ReleaseGameStringService)},
            {game::ids::QueryMenuOpen, "QueryMenuOpen", address(&QueryMenuOpenService)},
            {game::ids::ExecuteConsoleCommand, "ExecuteConsoleCommand",
             address(&ExecuteConsoleCommandService)},
            {game::ids::ConsoleObject, "ConsoleObject", address(&g_consoleGlobal)},
            {game::ids::ConsoleCommandTable, "ConsoleCommandTable", address(&g_commandTable[0])},
            {game::ids::PrintToConsole, "PrintToConsole", address(&PrintToConsoleService)},
            {game::ids::ConsoleOutputObject, "ConsoleOutputObject", address(&g_consoleOutputGlobal)},
        };
        const std::array<void* (*)(), kAccessorSourceCount> accessors{
            &SourceAccessor<0>, &SourceAccessor<1>, &SourceAccessor<2>,  &SourceAccessor<3>,
            &SourceAccessor<4>, &SourceAccessor<5>, &SourceAccessor<6>,  &SourceAccessor<7>,
            &SourceAccessor<8>, &SourceAccessor<9>, &SourceAccessor<10>, &SourceAccessor<11>,
            &SourceAccessor<12>};
        for (std::size_t i = 0; i < kEventTypes.size(); ++i) {
            list.push_back({kEventTypes[i].accessorId, kEventTypes[i].name, address(accessors[i])});
        }
        std::sort(list.begin(), list.end(),
                  [](const ServiceAddress& a, const ServiceAddress& b) { return a.id < b.id; });
        return list;
    }();
    return services;
}

}  // namespace hostgame
