#include "SFSE/API.h"

#include <windows.h>

#include <cstring>
#include <string_view>

#include "REL/Module.h"
#include "diag/Fatal.h"
#include "diag/Log.h"
#include "diag/LogSetup.h"
#include "diag/Mutex.h"
#include "diag/OwnModule.h"

namespace SFSE {
namespace {

// What Init stores: written once under the lock, read afterwards without it (Init runs on the
// loading thread before any callback of the plug-in can run).
struct StoredInterfaces {
    PluginHandle pluginHandle{kInvalidPluginHandle};
    const MessagingInterface* messaging{nullptr};
    const TrampolineInterface* trampoline{nullptr};
    const PapyrusInterface* papyrus{nullptr};
    const MenuInterface* menu{nullptr};
    const TaskInterface* task{nullptr};
};

kestrova::Mutex g_storeLock;
StoredInterfaces g_interfaces KESTROVA_GUARDED_BY(g_storeLock);
bool g_stored KESTROVA_GUARDED_BY(g_storeLock) = false;

// What Init stored, read without the lock: Init ran on the loading thread before any callback of
// the plug-in could, and nothing writes it again.
const StoredInterfaces& Stored() noexcept KESTROVA_NO_THREAD_SAFETY_ANALYSIS { return g_interfaces; }

// The interface of a_id, null when the loader has none. One whose version is above a_bound is
// newer than the declarations here: logged, and used all the same.
template <class Interface>
const Interface* QueryInterface(const LoadInterface& a_loadInterface, InterfaceID a_id)
{
    if (a_loadInterface.QueryInterface == nullptr) {
        return nullptr;
    }
    const auto* found = static_cast<const Interface*>(
        a_loadInterface.QueryInterface(static_cast<std::uint32_t>(a_id)));
    if (found != nullptr && found->interfaceVersion > Interface::kVersion) {
        diag::Warn("interface definition is out of date");
    }
    return found;
}

// The name field of the plug-in's own exported version record (the plug-in this kit is linked
// into), up to its first NUL; empty when the module exports none.
std::string_view OwnPluginName() noexcept
{
    const HMODULE module = diag::OwnModule();
    if (module == nullptr) {
        return {};
    }
    const auto* record =
        reinterpret_cast<const SFSEPluginVersionData*>(::GetProcAddress(module, "SFSEPlugin_Version"));
    if (record == nullptr) {
        return {};
    }
    return {record->pluginName, ::strnlen(record->pluginName, sizeof(record->pluginName))};
}

}  // namespace

void Init(const LoadInterface* a_loadInterface)
{
    if (a_loadInterface == nullptr) {
        diag::report_fatal("interface is null");
    }

    // The log is named after the plug-in, which only the loader's record knows.
    diag::SetUpLog(OwnPluginName());
    // The game module is looked up now, so that a game it cannot find is reported at load.
    static_cast<void>(REL::Module::get());

    const kestrova::MutexLock lock(g_storeLock);
    if (g_stored) {
        return;
    }
    g_interfaces.pluginHandle = a_loadInterface->GetPluginHandle != nullptr
                                    ? a_loadInterface->GetPluginHandle()
                                    : kInvalidPluginHandle;
    g_interfaces.messaging = QueryInterface<MessagingInterface>(*a_loadInterface, InterfaceID::kMessaging);
    g_interfaces.trampoline = QueryInterface<TrampolineInterface>(*a_loadInterface, InterfaceID::kTrampoline);
    g_interfaces.papyrus = QueryInterface<PapyrusInterface>(*a_loadInterface, InterfaceID::kPapyrus);
    g_interfaces.menu = QueryInterface<MenuInterface>(*a_loadInterface, InterfaceID::kMenu);
    g_interfaces.task = QueryInterface<TaskInterface>(*a_loadInterface, InterfaceID::kTask);
    g_stored = true;
}

PluginHandle GetPluginHandle() noexcept { return Stored().pluginHandle; }
const MessagingInterface* GetMessagingInterface() noexcept { return Stored().messaging; }
const TrampolineInterface* GetTrampolineInterface() noexcept { return Stored().trampoline; }
const PapyrusInterface* GetPapyrusInterface() noexcept { return Stored().papyrus; }
const MenuInterface* GetMenuInterface() noexcept { return Stored().menu; }
const TaskInterface* GetTaskInterface() noexcept { return Stored().task; }

}  // namespace SFSE
