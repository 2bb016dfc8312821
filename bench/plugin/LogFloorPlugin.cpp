// KestrovaLogFloor.dll: the floor that the plug-in's event and request costs are measured against.
// Loaded by the stand-in host beside Kestrova.dll, it starts up through the same kit (SFSE::Init:
// the same log set-up, a mutex-guarded file sink flushed at info, then the debugger sink, the same
// line format, in a file of its own) and for each script extender message of type
// kWriteGroupBase + G runs the steps of group G of Data\SFSE\Plugins\KestrovaLogFloor.txt:
//   "@read PATH"     reads PATH of the star map menu's movie as the plug-in does (the menu's movie
//                    root, its GetVariable, the value released), without converting the value;
//   "@console LINE"  runs LINE on the game's console as the plug-in does;
//   any other line   is logged, one flushed log call.
// So `repeat N message T` in the host times N writes of exactly the lines one event or one
// request writes, through the same host loop that times the plug-in.
//
// The host's share of a star map event: a message of type kArmGroupBase + G arms group G for the
// floor's sink of kFloorEvent, registered at load, so before the plug-in's sinks (post-data-load):
// it runs the armed group and answers stop, so that kFloorEvent never reaches the plug-in. Armed
// with the calls an event makes, `repeat N event StarMapMenu_ShowRealCursor` times the host's loop,
// its event delivery and its side of those calls, without the plug-in's logic; the plug-in is
// timed on another event (StarMapMenu_OnCancel), which this floor never sees.
//
// The star map menu comes from the menu callback and is held without a lock and never let go
// of: a benchmark scenario never closes it. The console's object and function are looked up
// once, so that a group costs the host's side alone.
//
// KestrovaLogFloor.txt: groups of steps separated by one empty line, read once at load. A
// benchmark aid, not a product: it reports a missing file on the console of the host and goes on.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "RE/Events.h"
#include "RE/Menus.h"
#include "RE/Scaleform.h"
#include "SFSE/API.h"
#include "SFSE/Interfaces.h"
#include "diag/Log.h"
#include "game/Services.h"

namespace {

// Message types at and above these run a group, or arm it for the sink; far from the script
// extender's own (0 to 3).
constexpr std::uint32_t kWriteGroupBase = 0x464C0000;
constexpr std::uint32_t kArmGroupBase = 0x464D0000;
constexpr std::size_t kNoGroup = ~std::size_t{0};

using FloorEvent = Events::StarMapMenu_ShowRealCursor;

struct Step {
    enum class Kind : std::uint8_t { kLog, kRead, kConsole };
    Kind kind;
    std::string text;
};

std::vector<std::vector<Step>> g_groups;  // written once at load
std::atomic<std::size_t> g_armedGroup{kNoGroup};
// Set by the menu callback, read by the message listener (the host may call them on two threads).
std::atomic<RE::IMenu*> g_starMap{nullptr};

Step ParseStep(const std::string& a_line)
{
    constexpr std::string_view kRead = "@read ";
    constexpr std::string_view kConsole = "@console ";
    if (a_line.starts_with(kRead)) {
        return {Step::Kind::kRead, a_line.substr(kRead.size())};
    }
    if (a_line.starts_with(kConsole)) {
        return {Step::Kind::kConsole, a_line.substr(kConsole.size())};
    }
    return {Step::Kind::kLog, a_line};
}

std::vector<std::vector<Step>> ReadGroups(const char* a_path)
{
    std::vector<std::vector<Step>> groups(1);
    std::ifstream file(a_path, std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            groups.emplace_back();
        } else {
            groups.back().push_back(ParseStep(line));
        }
    }
    return groups;
}

void ReadVariable(const std::string& a_path)
{
    RE::IMenu* const menu = g_starMap.load();
    if (menu == nullptr || menu->uiMovie == nullptr || menu->uiMovie->asMovieRoot == nullptr) {
        return;
    }
    RE::Scaleform::GFx::Value value;  // released on the way out, as the plug-in's is
    static_cast<void>(menu->uiMovie->asMovieRoot->GetVariable(&value, a_path.c_str()));
}

void RunOnConsole(const std::string& a_line)
{
    static void** const consoleObjectAddress = game::GameConsoleServices().ConsoleObjectAddress();
    static const game::signatures::ExecuteConsoleCommand execute = game::GameConsoleServices().ConsoleExecuteFunction();
    execute(*consoleObjectAddress, a_line.c_str());
}

void RunGroup(std::size_t a_group)
{
    if (a_group >= g_groups.size()) {
        return;
    }
    for (const Step& step : g_groups[a_group]) {
        switch (step.kind) {
        case Step::Kind::kLog:
            diag::Info("{}", step.text);
            break;
        case Step::Kind::kRead:
            ReadVariable(step.text);
            break;
        case Step::Kind::kConsole:
            RunOnConsole(step.text);
            break;
        }
    }
}

void OnMessage(SFSE::MessagingInterface::Message* a_message)
{
    if (a_message == nullptr) {
        return;
    }
    if (a_message->type >= kArmGroupBase) {
        g_armedGroup.store(a_message->type - kArmGroupBase);
    } else if (a_message->type >= kWriteGroupBase) {
        RunGroup(a_message->type - kWriteGroupBase);
    }
}

class FloorSink final : public RE::BSTEventSink<FloorEvent> {
public:
    RE::BSEventNotifyControl ProcessEvent(const FloorEvent& /*a_event*/,
                                          RE::BSTEventSource<FloorEvent>* /*a_source*/) override
    {
        RunGroup(g_armedGroup.load());
        return RE::BSEventNotifyControl::kStop;
    }
};

FloorSink g_floorSink;

void OnMenu(RE::IMenu* a_menu)
{
    if (a_menu != nullptr && std::strcmp(a_menu->GetMenuName(), "GalaxyStarMapMenu") == 0) {
        g_starMap.store(a_menu);
    }
}

}  // namespace

extern "C" {

__declspec(dllexport) extern const SFSEPluginVersionData SFSEPlugin_Version;
const SFSEPluginVersionData SFSEPlugin_Version{
    SFSEPluginVersionData::kVersion,
    SFSE::PackVersion(1, 0, 0, 0),
    "KestrovaLogFloor",
    "Kestrova Project",
    2,
    4,
    {SFSE::PackVersion(1, 9, 71, 0)},
    0,
    0,
    0,
};

__declspec(dllexport) bool SFSEPlugin_Load(const SFSE::LoadInterface* a_sfse)
{
    try {
        SFSE::Init(a_sfse);
        g_groups = ReadGroups(R"(Data\SFSE\Plugins\KestrovaLogFloor.txt)");
        const SFSE::MessagingInterface* messaging = SFSE::GetMessagingInterface();
        if (messaging == nullptr || !messaging->RegisterListener(SFSE::GetPluginHandle(), "SFSE", &OnMessage)) {
            std::fputs("KestrovaLogFloor: no messaging listener: the floor cannot be measured\n", stderr);
        }
        if (const SFSE::MenuInterface* menus = SFSE::GetMenuInterface()) {
            menus->Register(&OnMenu);
        } else {
            std::fputs("KestrovaLogFloor: no menu interface: the event's reads cannot be measured\n", stderr);
        }
        game::RegisterEventSink(game::GetEventSource<FloorEvent>(game::ids::ShowRealCursorSource), &g_floorSink);
    } catch (...) {
        std::fputs("KestrovaLogFloor: set-up failed\n", stderr);
    }
    return true;
}

}  // extern "C"
