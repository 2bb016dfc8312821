// A small plug-in for testing the stand-in host, not the product. It reports everything it sees
// as console prints ("test-plugin: ..."), reaching the game through the address library the host
// wrote, so the host's output shows the order in which the host called it.
//
// Variants (compile definitions):
//   TEST_PLUGIN_NO_RECORD        exports no SFSEPlugin_Version
//   KESTROVA_TEST_PLUGIN_GAME_VERSION=v   lists only the packed game version v
//   TEST_PLUGIN_ITANIUM_MENU     asks a menu its name the way a plug-in that declares the menu
//                                with a C++ virtual destructor does: through vtable slot 2
//
// Behaviour:
//   load: prints its handle and each interface (1-5, and 6, which does not exist) as null or
//         with its version; registers a listener for "SFSE" and a menu callback when it can.
//   message 2: registers two sinks with each of the thirteen event sources and with the UI's
//         menu open/close source; takes over "SetSubgraphToDebug" as "TestPluginProbe".
//   events: each sink prints "event NAME sink N"; sink 1 answers kStop for StarMapMenu_OnCancel,
//         so sink 2 never sees that one.
//   TestPluginProbe WORD: prints the parameter's length and bytes; with "var:PATH" reads that
//         variable of the last menu reported and prints its kind and value; "leakstring" and
//         "leakvalue:PATH" keep a game string or a value without releasing it; "thread" prints
//         which thread it runs on, numbered from 1 in the order the plug-in first saw each;
//         "threads" prints the numbers of the threads each "thread" probe so far ran on, in order;
//         "menu" numbers the last menu reported among the distinct menu objects it was shown;
//         "keeproot" keeps the last menu's movie root, "keptroot:PATH" reads through it later;
//         "keepvalue:PATH" reads a variable and keeps its value, "keptvalue:PATH" prints the kept
//         value of that path (its text read then), "releasekept:PATH" releases it;
//         "cgf:SCRIPT.FUNCTION" runs the console line CGF "SCRIPT.FUNCTION" 1 2 itself, as a
//         plug-in calls its receiver.

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "REL/Database.h"
#include "RE/Events.h"
#include "RE/Menus.h"
#include "RE/Scaleform.h"
#include "RE/Script.h"
#include "SFSE/Interfaces.h"
#include "diag/Mutex.h"
#include "game/Services.h"

#ifndef KESTROVA_TEST_PLUGIN_GAME_VERSION
#define KESTROVA_TEST_PLUGIN_GAME_VERSION SFSE::PackVersion(1, 9, 71, 0)
#endif

namespace {

namespace ids = game::ids;

std::vector<REL::database::entry_t> g_table;
std::uintptr_t g_base = 0;
std::string g_tableError = "not loaded";
RE::IMenu* g_lastMenu = nullptr;
RE::Scaleform::GFx::ASMovieRootBase* g_keptRoot = nullptr;
// Values kept by "keepvalue:PATH", by path; probes run on several game threads at once.
kestrova::Mutex g_keptValuesLock;
std::map<std::string, RE::Scaleform::GFx::Value*> g_keptValues;

std::uintptr_t Resolve(std::uint64_t a_id)
{
    const auto* entry = REL::database::find(g_table, a_id);
    return entry ? g_base + entry->offset : 0;
}

// Prints through the game's console when the address library could be read, else on stdout.
void Say(const char* a_format, ...)
{
    char text[1024];
    std::va_list args;
    va_start(args, a_format);
    std::vsnprintf(text, sizeof text, a_format, args);
    va_end(args);
    const auto print = reinterpret_cast<game::signatures::PrintToConsole>(Resolve(ids::PrintToConsole));
    const auto output = reinterpret_cast<void**>(Resolve(ids::ConsoleOutputObject));
    if (print && output) {
        std::string line = std::string("test-plugin: ") + text;
        // The game formats printf-style: hand it "%s" and the text as the one argument.
        [&](const char* a_fmt, ...) {
            std::va_list list;
            va_start(list, a_fmt);
            print(*output, a_fmt, list);
            va_end(list);
        }("%s", line.c_str());
    } else {
        std::printf("test-plugin: %s\n", text);
        std::fflush(stdout);
    }
}

void LoadAddressLibrary(std::uint32_t a_packedVersion)
{
    const REL::Version version(static_cast<std::uint16_t>(a_packedVersion >> 24),
                               static_cast<std::uint16_t>((a_packedVersion >> 16) & 0xFF),
                               static_cast<std::uint16_t>((a_packedVersion >> 4) & 0xFFF),
                               static_cast<std::uint16_t>(a_packedVersion & 0xF));
    const bool steam = GetModuleHandleW(L"steam_api64") != nullptr;
    const std::string path =
        "Data\\SFSE\\Plugins\\versionlib-" + version.string("-") + (steam ? "" : "-1") + ".bin";
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        g_tableError = "cannot open " + path;
        return;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    REL::database::decode_result decoded =
        REL::database::decode(bytes, {path, version, steam ? "Steam" : "Microsoft Store"});
    if (!decoded.file) {
        g_tableError = decoded.error->message;
        return;
    }
    g_table = std::move(decoded.file->table);
    g_base = reinterpret_cast<std::uintptr_t>(GetModuleHandleW(nullptr));
    g_tableError.clear();
}

// --- sinks -------------------------------------------------------------------------------------

template <class Event>
class ProbeSink final : public RE::BSTEventSink<Event> {
public:
    ProbeSink(const char* a_name, int a_number, bool a_stops) : m_name(a_name), m_number(a_number), m_stops(a_stops) {}

    RE::BSEventNotifyControl ProcessEvent(const Event&, RE::BSTEventSource<Event>*) override
    {
        Say("event %s sink %d", m_name, m_number);
        return m_stops ? RE::BSEventNotifyControl::kStop : RE::BSEventNotifyControl::kContinue;
    }

private:
    const char* m_name;
    int m_number;
    bool m_stops;
};

class MenuSink final : public RE::BSTEventSink<RE::MenuOpenCloseEvent> {
public:
    explicit MenuSink(int a_number) : m_number(a_number) {}

    RE::BSEventNotifyControl ProcessEvent(const RE::MenuOpenCloseEvent& a_event,
                                          RE::BSTEventSource<RE::MenuOpenCloseEvent>*) override
    {
        // Asks the game whether the menu is open, through a game string of its own.
        RE::GameString name{};
        reinterpret_cast<game::signatures::MakeGameString>(Resolve(ids::MakeGameString))(&name, a_event.menuName.c_str(), 0);
        RE::UI* ui = *reinterpret_cast<RE::UI**>(Resolve(ids::GameUI));
        const std::uint8_t open = reinterpret_cast<game::signatures::QueryMenuOpen>(Resolve(ids::QueryMenuOpen))(ui, &name);
        reinterpret_cast<game::signatures::ReleaseGameString>(Resolve(ids::ReleaseGameString))(&name);
        Say("menu sink %d: %s %s (open %u)", m_number, a_event.menuName.c_str(),
            a_event.opening ? "opening" : "closing", static_cast<unsigned>(open));
        return RE::BSEventNotifyControl::kContinue;
    }

private:
    int m_number;
};

template <class Event>
void RegisterPair(std::uint64_t a_accessor, const char* a_name)
{
    static ProbeSink<Event> first(a_name, 1, std::strcmp(a_name, "StarMapMenu_OnCancel") == 0);
    static ProbeSink<Event> second(a_name, 2, false);
    using Accessor = void* (*)();
    void* source = reinterpret_cast<Accessor>(Resolve(a_accessor))();
    const auto registerSink = reinterpret_cast<game::signatures::RegisterEventSink>(Resolve(ids::RegisterEventSink));
    registerSink(source, &first);
    registerSink(source, &second);
}

void RegisterAllSinks()
{
    RegisterPair<Events::StarMapMenu_LandingInputInProgress>(ids::LandingInputInProgressSource, "StarMapMenu_LandingInputInProgress");
    RegisterPair<Events::StarMapMenu_MarkerGroupContainerVisibilityChanged>(ids::MarkerGroupContainerVisibilityChangedSource, "StarMapMenu_MarkerGroupContainerVisibilityChanged");
    RegisterPair<Events::StarMapMenu_MarkerGroupEntryClicked>(ids::MarkerGroupEntryClickedSource, "StarMapMenu_MarkerGroupEntryClicked");
    RegisterPair<Events::StarMapMenu_MarkerGroupEntryHoverChanged>(ids::MarkerGroupEntryHoverChangedSource, "StarMapMenu_MarkerGroupEntryHoverChanged");
    RegisterPair<Events::StarMapMenu_ShowRealCursor>(ids::ShowRealCursorSource, "StarMapMenu_ShowRealCursor");
    RegisterPair<Events::StarMapMenu_QuickSelectChange>(ids::QuickSelectChangeSource, "StarMapMenu_QuickSelectChange");
    RegisterPair<Events::StarMapMenu_OnHintButtonClicked>(ids::OnHintButtonClickedSource, "StarMapMenu_OnHintButtonClicked");
    RegisterPair<Events::StarMapMenu_Galaxy_FocusSystem>(ids::Galaxy_FocusSystemSource, "StarMapMenu_Galaxy_FocusSystem");
    RegisterPair<Events::StarMapMenu_OnCancel>(ids::OnCancelSource, "StarMapMenu_OnCancel");
    RegisterPair<Events::StarMapMenu_OnClearRoute>(ids::OnClearRouteSource, "StarMapMenu_OnClearRoute");
    RegisterPair<Events::StarMapMenu_OnOutpostEntrySelected>(ids::OnOutpostEntrySelectedSource, "StarMapMenu_OnOutpostEntrySelected");
    RegisterPair<Events::StarMapMenu_ExecuteRoute>(ids::ExecuteRouteSource, "StarMapMenu_ExecuteRoute");
    RegisterPair<Events::SaveLoadEvent>(ids::SaveLoadEventSource, "SaveLoadEvent");

    RE::UI* ui = *reinterpret_cast<RE::UI**>(Resolve(ids::GameUI));
    if (!ui) {
        Say("no UI object: no menu open/close sinks");
        return;
    }
    static MenuSink first(1);
    static MenuSink second(2);
    const auto registerSink = reinterpret_cast<game::signatures::RegisterEventSink>(Resolve(ids::RegisterEventSink));
    registerSink(ui->GetMenuOpenCloseEventSource(), &first);
    registerSink(ui->GetMenuOpenCloseEventSource(), &second);
}

// --- the probe command ---------------------------------------------------------------------------

std::string ValueText(const RE::Scaleform::GFx::Value& a_value)
{
    using Kind = RE::Scaleform::GFx::Value::Kind;
    char text[600];
    switch (static_cast<Kind>(a_value.KindCode())) {
    case Kind::kBoolean:
        return std::string("bool ") + (a_value.payload.boolean ? "true" : "false");
    case Kind::kInt:
        return "int " + std::to_string(a_value.payload.int32);
    case Kind::kUInt:
        return "uint " + std::to_string(a_value.payload.uint32);
    case Kind::kNumber:
        std::snprintf(text, sizeof text, "number %f", a_value.payload.number);
        return text;
    case Kind::kString:
        if (a_value.IsManaged()) {
            return std::string("managed '") + a_value.payload.node->data + "'";
        }
        return std::string("string '") + a_value.payload.string + "'";
    case Kind::kStringW: {
        std::string narrow;
        for (const wchar_t* c = a_value.payload.wideString; *c; ++c) {
            std::snprintf(text, sizeof text, "%s%04X", narrow.empty() ? "" : " ", static_cast<unsigned>(*c));
            narrow += text;
        }
        return "wstring " + narrow;
    }
    case Kind::kObject:
        return a_value.payload.object ? "object" : "object null";
    case Kind::kUndefined:
        return "undefined";
    default:
        return "kind " + std::to_string(a_value.KindCode());
    }
}

// Reads a variable of the last menu reported: null when it cannot, which is said.
RE::Scaleform::GFx::Value* ReadVariable(const std::string& a_path, bool a_keep)
{
    if (!g_lastMenu) {
        Say("var %s: no menu reported", a_path.c_str());
        return nullptr;
    }
    RE::Scaleform::GFx::Movie* movie = g_lastMenu->uiMovie;
    RE::Scaleform::GFx::ASMovieRootBase* root = movie ? movie->asMovieRoot : nullptr;
    if (!root) {
        Say("var %s: %s has no %s", a_path.c_str(), g_lastMenu->GetMenuName(), movie ? "root" : "movie");
        return nullptr;
    }
    auto* value = new RE::Scaleform::GFx::Value;
    if (!root->GetVariable(value, a_path.c_str())) {
        Say("var %s: not found", a_path.c_str());
    } else {
        Say("var %s: %s", a_path.c_str(), ValueText(*value).c_str());
    }
    if (!a_keep) {
        delete value;  // releases it
        return nullptr;
    }
    return value;
}

// The value "keepvalue:PATH" kept for a_path, taken out of the list when a_take; null if none.
RE::Scaleform::GFx::Value* KeptValue(const std::string& a_path, bool a_take)
{
    const kestrova::MutexLock guard(g_keptValuesLock);
    const auto found = g_keptValues.find(a_path);
    if (found == g_keptValues.end()) {
        return nullptr;
    }
    RE::Scaleform::GFx::Value* value = found->second;
    if (a_take) {
        g_keptValues.erase(found);
    }
    return value;
}

// The number of a_value among the distinct values seen so far, from 1; a new one is added.
template <class T>
unsigned Ordinal(std::vector<T>& a_seen, T a_value)
{
    std::size_t number = 0;
    while (number < a_seen.size() && a_seen[number] != a_value) {
        ++number;
    }
    if (number == a_seen.size()) {
        a_seen.push_back(a_value);
    }
    return static_cast<unsigned>(number + 1);
}

bool Probe(const RE::Script::SCRIPT_PARAMETER*, const RE::Script::ParsedParameters* a_parsed, void*, void*, void*,
           void*, double*, std::uint32_t*)
{
    const std::string text(a_parsed->text, a_parsed->textLength);
    if (text.rfind("var:", 0) == 0) {
        ReadVariable(text.substr(4), false);
    } else if (text.rfind("leakvalue:", 0) == 0) {
        ReadVariable(text.substr(10), true);
    } else if (text.rfind("keepvalue:", 0) == 0) {
        if (RE::Scaleform::GFx::Value* value = ReadVariable(text.substr(10), true)) {
            const kestrova::MutexLock guard(g_keptValuesLock);
            delete std::exchange(g_keptValues[text.substr(10)], value);
        }
    } else if (text.rfind("keptvalue:", 0) == 0) {
        const RE::Scaleform::GFx::Value* value = KeptValue(text.substr(10), false);
        Say("kept value %s: %s", text.substr(10).c_str(), value ? ValueText(*value).c_str() : "none");
    } else if (text.rfind("releasekept:", 0) == 0) {
        RE::Scaleform::GFx::Value* value = KeptValue(text.substr(12), true);
        delete value;  // releases it
        Say("released kept value %s: %s", text.substr(12).c_str(), value ? "yes" : "none");
    } else if (text == "menu") {
        static std::vector<RE::IMenu*> seen;
        Say("menu object %u", Ordinal(seen, g_lastMenu));
    } else if (text == "keeproot") {
        g_keptRoot = g_lastMenu && g_lastMenu->uiMovie ? g_lastMenu->uiMovie->asMovieRoot : nullptr;
        Say("kept root %s", g_keptRoot ? "yes" : "no");
    } else if (text.rfind("keptroot:", 0) == 0) {
        RE::Scaleform::GFx::Value value;
        Say("kept root var %s: %s", text.substr(9).c_str(),
            g_keptRoot && g_keptRoot->GetVariable(&value, text.substr(9).c_str()) ? ValueText(value).c_str()
                                                                                 : "not found");
    } else if (text == "thread" || text == "threads") {
        static kestrova::Mutex lock;
        static std::vector<DWORD> seen KESTROVA_GUARDED_BY(lock);
        static std::string history KESTROVA_GUARDED_BY(lock);  // the numbers of every "thread" probe so far
        const kestrova::MutexLock guard(lock);
        if (text == "threads") {
            Say("threads%s", history.c_str());
        } else {
            const unsigned number = Ordinal(seen, GetCurrentThreadId());
            history += " " + std::to_string(number);
            Say("thread %u", number);
        }
    } else if (text.rfind("cgf:", 0) == 0) {
        const std::string line = "CGF \"" + text.substr(4) + "\" 1 2";
        void* console = *reinterpret_cast<void**>(Resolve(ids::ConsoleObject));
        reinterpret_cast<game::signatures::ExecuteConsoleCommand>(Resolve(ids::ExecuteConsoleCommand))(console,
                                                                                                       line.c_str());
    } else if (text == "leakstring") {
        auto* kept = new RE::GameString{};
        reinterpret_cast<game::signatures::MakeGameString>(Resolve(ids::MakeGameString))(kept, "kept", 0);
        Say("kept a game string");
    } else {
        const std::string head = text.substr(0, 40);
        Say("probe length %u: '%s'%s", static_cast<unsigned>(a_parsed->textLength), head.c_str(),
            text.size() > 40 ? "..." : "");
    }
    return true;
}

void TakeOverCommand()
{
    auto* record = reinterpret_cast<RE::Script::SCRIPT_FUNCTION*>(Resolve(ids::ConsoleCommandTable));
    for (; record->output < 0x1245; ++record) {
        if (std::strcmp(record->functionName, "SetSubgraphToDebug") == 0) {
            static RE::Script::SCRIPT_PARAMETER parameter{"word", 0, 1};
            record->functionName = "TestPluginProbe";
            record->params = &parameter;
            record->paramCount = 1;
            record->executeFunction = &Probe;
            Say("command TestPluginProbe installed at record 0x%X", static_cast<unsigned>(record->output));
            return;
        }
    }
    Say("command: no SetSubgraphToDebug before 0x1245");
}

// --- SFSE ------------------------------------------------------------------------------------

void OnMessage(SFSE::MessagingInterface::Message* a_message)
{
    Say("message %u from %s", static_cast<unsigned>(a_message->type), a_message->sender ? a_message->sender : "(null)");
    if (a_message->type == SFSE::MessagingInterface::kPostDataLoad) {
        RegisterAllSinks();
        TakeOverCommand();
    }
}

#ifdef TEST_PLUGIN_ITANIUM_MENU
// The menu as declared with a C++ virtual destructor, which this compiler gives two slots.
class ItaniumLaidOutMenu {
public:
    virtual ~ItaniumLaidOutMenu() = default;
    [[nodiscard]] virtual const char* GetMenuName() const = 0;
};

const char* MenuName(RE::IMenu* a_menu)
{
    return reinterpret_cast<ItaniumLaidOutMenu*>(a_menu)->GetMenuName();
}
#else
const char* MenuName(RE::IMenu* a_menu) { return a_menu->GetMenuName(); }
#endif

void OnMenu(RE::IMenu* a_menu)
{
    g_lastMenu = a_menu;
    RE::Scaleform::GFx::Movie* movie = a_menu ? a_menu->uiMovie : nullptr;
    const char* name = a_menu ? MenuName(a_menu) : nullptr;
    Say("menu callback: %s (movie %s, root %s)", name ? name : "(null)", movie ? "yes" : "no",
        movie && movie->asMovieRoot ? "yes" : "no");
}

}  // namespace

extern "C" {

#ifndef TEST_PLUGIN_NO_RECORD
__declspec(dllexport) extern constinit const SFSEPluginVersionData SFSEPlugin_Version;
constinit const SFSEPluginVersionData SFSEPlugin_Version{
    SFSEPluginVersionData::kVersion,
    1,
    "Kestrova host test plug-in",
    "Kestrova",
    2,
    4,
    {KESTROVA_TEST_PLUGIN_GAME_VERSION, 0},
    0,
    0,
    0,
};
#endif

__declspec(dllexport) bool SFSEPlugin_Load(const SFSE::LoadInterface* a_sfse)
{
    LoadAddressLibrary(a_sfse->runtimeVersion);
    if (!g_tableError.empty()) {
        Say("address library: %s", g_tableError.c_str());
    }
    Say("load: handle %u", static_cast<unsigned>(a_sfse->GetPluginHandle()));
    for (std::uint32_t id = 1; id <= 6; ++id) {
        const auto* versioned = static_cast<const std::uint32_t*>(a_sfse->QueryInterface(id));
        if (versioned) {
            Say("interface %u: version %u", static_cast<unsigned>(id), static_cast<unsigned>(*versioned));
        } else {
            Say("interface %u: null", static_cast<unsigned>(id));
        }
    }
    const auto* messaging = static_cast<const SFSE::MessagingInterface*>(
        a_sfse->QueryInterface(static_cast<std::uint32_t>(SFSE::InterfaceID::kMessaging)));
    if (messaging) {
        const bool accepted = messaging->RegisterListener(a_sfse->GetPluginHandle(), "SFSE", &OnMessage);
        Say("listener: %s", accepted ? "registered" : "refused");
    }
    const auto* menus = static_cast<const SFSE::MenuInterface*>(
        a_sfse->QueryInterface(static_cast<std::uint32_t>(SFSE::InterfaceID::kMenu)));
    if (menus) {
        menus->Register(&OnMenu);
    }
    return true;
}

}  // extern "C"
