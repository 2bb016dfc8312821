#include "core/Startup.h"

#include <array>
#include <string_view>

#include "SFSE/API.h"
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

struct DefaultSetting {
    std::string_view section;
    std::string_view key;
    std::string_view value;
};

// What a new settings file holds, in file order.
constexpr std::array<DefaultSetting, 14> kDefaultSettings{{
    {"Papyrus", "sScriptName", kDefaultScriptName},
    {"Events", "bLandingInputInProgress", "1"},
    {"Events", "bMarkerGroupContainerVisibilityChanged", "1"},
    {"Events", "bMarkerGroupEntryClicked", "1"},
    {"Events", "bMarkerGroupEntryHoverChanged", "1"},
    {"Events", "bShowRealCursor", "1"},
    {"Events", "bQuickSelectChange", "1"},
    {"Events", "bOnHintButtonClicked", "1"},
    {"Events", "bGalaxyFocusSystem", "1"},
    {"Events", "bOnCancel", "1"},
    {"Events", "bOnClearRoute", "1"},
    {"Events", "bOnOutpostEntrySelected", "1"},
    {"Events", "bExecuteRoute", "1"},
    {"Events", "bSaveLoadEvent", "1"},
}};

// An existing file is never completed or rewritten, however few keys it holds.
void MakeSureSettingsFileExists()
{
    if (!IniFileExists(kPluginName, "")) {
        diag::warn("Kestrova   -->   HandleOnPostDataLoad: Kestrova.ini couldn't be found. Creating one...");
        for (const DefaultSetting& setting : kDefaultSettings) {
            // A failed write shows in the second existence test below.
            static_cast<void>(WriteIniString(kPluginName, setting.section, setting.key, setting.value, ""));
        }
    }
    if (!IniFileExists(kPluginName, "")) {
        diag::warn("Kestrova   -->   HandleOnPostDataLoad: Kestrova.ini couldn't be found and couldn't create one. Continuing with the default settings...");
    }
}

template <class Sink>
void RegisterStarMapSink()
{
    using Event = typename Sink::EventType;
    game::RegisterEventSink(game::GetEventSource<Event>(Sink::Traits::kSourceAccessorId),
                            Sink::GetSingleton());
}

// The fourteen registrations, in this order: the twelve star map sinks, the save/load sink, the
// menu open/close sink.
void RegisterEventSinks()
{
    RegisterStarMapSink<KestrovaStarMapMenu_LandingInputInProgressClass>();
    RegisterStarMapSink<KestrovaStarMapMenu_MarkerGroupContainerVisibilityChangedClass>();
    RegisterStarMapSink<KestrovaStarMapMenu_MarkerGroupEntryClickedClass>();
    RegisterStarMapSink<KestrovaStarMapMenu_MarkerGroupEntryHoverChangedClass>();
    RegisterStarMapSink<KestrovaStarMapMenu_ShowRealCursorClass>();
    RegisterStarMapSink<KestrovaStarMapMenu_QuickSelectChangeClass>();
    RegisterStarMapSink<KestrovaStarMapMenu_OnHintButtonClickedClass>();
    RegisterStarMapSink<KestrovaStarMapMenu_Galaxy_FocusSystemClass>();
    RegisterStarMapSink<KestrovaStarMapMenu_OnCancelClass>();
    RegisterStarMapSink<KestrovaStarMapMenu_OnClearRouteClass>();
    RegisterStarMapSink<KestrovaStarMapMenu_OnOutpostEntrySelectedClass>();
    RegisterStarMapSink<KestrovaStarMapMenu_ExecuteRouteClass>();

    game::RegisterEventSink(game::GetEventSource<Events::SaveLoadEvent>(game::ids::SaveLoadEventSource),
                            KestrovaSaveLoadEventClass::GetSingleton());

    if (RE::UI* ui = game::GameUI()) {
        game::RegisterEventSink(ui->GetMenuOpenCloseEventSource(),
                                KestrovaMenuOpenCloseEventClass::GetSingleton());
        // From now on a held star map menu is let go of when it closes.
        SetMenuOpenCloseSinkRegistered(true);
    } else {
        diag::error("HandleOnPostDataLoad: error: GameUI is nullptr, KestrovaMenuOpenCloseEventClass not registered.");
    }
}

}  // namespace

bool LoadPlugin(const SFSE::LoadInterface* a_sfse) noexcept
{
    diag::GuardCallback("SFSEPlugin_Load", [a_sfse] {
        SFSE::Init(a_sfse);

        if (const SFSE::MessagingInterface* messaging = SFSE::GetMessagingInterface()) {
            if (!messaging->RegisterListener(SFSE::GetPluginHandle(), kListenerSender, HandleOnPostDataLoad)) {
                diag::error("Failed to register messaging listener for {}", kListenerSender);
            }
        } else {
            diag::error("SFSEPlugin_Load: error: messaging interface is nullptr, HandleOnPostDataLoad not registered.");
        }

        if (const SFSE::MenuInterface* menu = SFSE::GetMenuInterface()) {
            menu->Register(HandleOnMenuInterfaceEvent);
        } else {
            diag::error("SFSEPlugin_Load: error: menu interface is nullptr, HandleOnMenuInterfaceEvent not registered.");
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
        diag::info("HandleOnPostDataLoad_kPostDataLoad");
        MakeSureSettingsFileExists();
        RegisterEventSinks();
        // Last: nothing of start-up runs after the command is in place.
        static_cast<void>(Install_Command_KestrovaPapyrusCallback());
    });
}

}  // namespace kestrova
