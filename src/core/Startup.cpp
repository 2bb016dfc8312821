#include "core/Startup.h"

#include <type_traits>

#include "SFSE/API.h"
#include "bridge/ConsoleCall.h"
#include "bridge/FuelRequest.h"
#include "bridge/StarMapSinks.h"
#include "diag/CallbackGuard.h"
#include "diag/Log.h"
#include "game/Services.h"
#include "settings/SaveLoadSink.h"
#include "settings/Settings.h"
#include "starmap/MenuTracking.h"

namespace kestrova {
namespace {

constexpr const char* kListenerSender = "SFSE";

// An existing file is never completed or rewritten, however few keys it holds.
void MakeSureSettingsFileExists()
{
    if (!IniFileExists(kPluginName, "")) {
        diag::Warn("Kestrova   -->   HandleOnPostDataLoad: Kestrova.ini couldn't be found. Creating one...");
        // In file order: the script name, then every switch. A failed write shows in the second
        // existence test below.
        static_cast<void>(WriteIniString(kPluginName, kPapyrusSection, kScriptNameKey, kDefaultScriptName, ""));
        for (const SwitchSetting& setting : kSwitchSettings) {
            static_cast<void>(
                WriteIniString(kPluginName, kEventsSection, setting.key, setting.defaultValue ? "1" : "0", ""));
        }
    }
    if (!IniFileExists(kPluginName, "")) {
        diag::Warn("Kestrova   -->   HandleOnPostDataLoad: Kestrova.ini couldn't be found and couldn't create one. Continuing with the default settings...");
    }
}

// The fourteen registrations, in this order: the twelve star map sinks, the save/load sink, the
// menu open/close sink.
void RegisterEventSinks()
{
    ForEachStarMapSink([](auto* a_sink) {
        using Sink = std::remove_pointer_t<decltype(a_sink)>;
        game::RegisterEventSink(
            game::GetEventSource<typename Sink::EventType>(Sink::Traits::kSourceAccessorId), a_sink);
    });

    game::RegisterEventSink(game::GetEventSource<Events::SaveLoadEvent>(game::ids::SaveLoadEventSource),
                            KestrovaSaveLoadEventClass::GetSingleton());

    if (RE::UI* ui = game::GameUI()) {
        game::RegisterEventSink(ui->GetMenuOpenCloseEventSource(),
                                KestrovaMenuOpenCloseEventClass::GetSingleton());
        // From now on a held star map menu is let go of when it closes.
        SetMenuOpenCloseSinkRegistered(true);
    } else {
        diag::Error("HandleOnPostDataLoad: error: GameUI is nullptr, KestrovaMenuOpenCloseEventClass not registered.");
    }
}

}  // namespace

bool LoadPlugin(const SFSE::LoadInterface* a_sfse) noexcept
{
    diag::GuardCallback("SFSEPlugin_Load", [a_sfse] {
        SFSE::Init(a_sfse);

        if (const SFSE::MessagingInterface* messaging = SFSE::GetMessagingInterface()) {
            if (!messaging->RegisterListener(SFSE::GetPluginHandle(), kListenerSender, HandleOnPostDataLoad)) {
                diag::Error("Failed to register messaging listener for {}", kListenerSender);
            }
        } else {
            diag::Error("SFSEPlugin_Load: error: messaging interface is nullptr, HandleOnPostDataLoad not registered.");
        }

        if (const SFSE::MenuInterface* menu = SFSE::GetMenuInterface()) {
            menu->Register(HandleOnMenuInterfaceEvent);
        } else {
            diag::Error("SFSEPlugin_Load: error: menu interface is nullptr, HandleOnMenuInterfaceEvent not registered.");
        }
    });
    return true;
}

void HandleOnPostDataLoad(SFSE::MessagingInterface::Message* a_message) noexcept
{
    if (a_message == nullptr || a_message->type != SFSE::MessagingInterface::kPostDataLoad) {
        return;
    }
    diag::GuardCallback("HandleOnPostDataLoad", [] {
        diag::Info("HandleOnPostDataLoad_kPostDataLoad");
        // Before any sink or the command can run a line: from now on they run on the game's console.
        static_cast<void>(detail::UseConsoleLine(&detail::GameConsoleLine()));
        MakeSureSettingsFileExists();
        RegisterEventSinks();
        // Last: nothing of start-up runs after the command is in place.
        static_cast<void>(Install_Command_KestrovaPapyrusCallback());
    });
}

}  // namespace kestrova
