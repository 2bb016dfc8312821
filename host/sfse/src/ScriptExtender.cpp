/*
 * Finds plug-in DLLs, checks each one's version record, calls its load entry and then carries
 * messages and menus between the host and what the plug-ins registered. The constructor fills the
 * interface tables in a heap-allocated State and publishes it through g_current, the one route by
 * which the context-free functions in those tables reach their data. LoadPlugins passes each
 * candidate to LoadOne, and during the load call the plug-in comes back through QueryInterface to
 * register listeners and menu callbacks. Later messages go through Deliver, whether a plug-in or
 * the host sends them. A callback for OnLoaded must be set before LoadPlugins to hear of that run.
 */
#include "hostsfse/ScriptExtender.h"

#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "hostgame/World.h"
#include "hostsfse/SystemError.h"

namespace hostsfse {
namespace {

// The script extender version the host claims; plug-ins asking for more are skipped.
constexpr std::uint32_t kHostSfseVersion = SFSE::PackVersion(0, 3, 1, 0);

// Set at the end of the constructor and cleared by the destructor; the interface functions below
// check it for null, because a plug-in can call them when no ScriptExtender exists.
ScriptExtender::State* g_current = nullptr;

std::string VersionText(std::uint32_t a_packed)
{
    return std::to_string(a_packed >> 24) + "." + std::to_string((a_packed >> 16) & 0xFF) + "." +
           std::to_string((a_packed >> 4) & 0xFFF) + "." + std::to_string(a_packed & 0xF);
}

bool HasDllExtension(const std::filesystem::path& a_path)
{
    // Folds A to Z alone, so "FOO.DLL" matches whatever the locale.
    std::wstring extension = a_path.extension().wstring();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c); });
    return extension == L".dll";
}

// A record's name field, read only up to its 256 bytes.
std::string RecordName(const SFSEPluginVersionData& a_record)
{
    // A name that fills the whole field has no terminator; memchr then gives null and the field's
    // end is used instead.
    const char* end = static_cast<const char*>(std::memchr(a_record.pluginName, '\0', sizeof a_record.pluginName));
    return std::string(a_record.pluginName, end ? end : a_record.pluginName + sizeof a_record.pluginName);
}

}  // namespace

// Everything a ScriptExtender owns. Plug-ins receive the addresses of the interface tables inside
// it, so it is allocated once, stays in place and keeps those addresses valid until the destructor
// deletes it.
struct ScriptExtender::State {
    LoaderOptions options;
    std::function<void(std::string_view)> report;
    std::function<void(std::string_view)> inform;
    std::function<void()> onLoaded;
    bool loadRan = false;
    std::vector<LoadedPlugin> plugins;
    std::vector<SkippedPlugin> skipped;
    std::vector<SFSE::PluginInfo> pluginInfos;  // same order as plugins; names point into them
    std::vector<Listener> listeners;
    std::vector<SFSE::MenuInterface::MenuCallback> menuCallbacks;
    // Valid only while LoadOne is inside a plug-in's SFSEPlugin_Load; GetPluginHandle reads it to
    // know who is asking.
    SFSE::PluginHandle loadingHandle = SFSE::kInvalidPluginHandle;
    SFSE::PluginHandle nextHandle = 1;  // 0 is the script extender itself

    SFSE::LoadInterface loadInterface{};
    SFSE::MessagingInterface messaging{};
    SFSE::MenuInterface menu{};
    SFSE::TrampolineInterface trampoline{};
    SFSE::TaskInterface task{};
    SFSE::PapyrusInterface papyrus{};

    void Report(const std::string& a_line) const
    {
        if (report) {
            report(a_line);
        }
    }

    // a_unloadable is true when no module was obtained (missing file, folder, failed LoadLibraryW)
    // and false when the DLL loaded but its exports or version record ruled it out.
    void Skip(const std::filesystem::path& a_path, const std::string& a_reason, bool a_unloadable)
    {
        skipped.push_back({a_path, a_reason, a_unloadable});
        Report(SkipLine(a_path, a_reason));
    }

    void LoadOne(const std::filesystem::path& a_path, std::vector<LoadedPlugin>& a_loaded);
};

namespace {

// --- the interfaces' functions: plain C entry points called by plug-ins ----------------------

void* QueryInterface(std::uint32_t a_id)
{
    // The fault switches act here: a switched-off interface answers null, just as an unknown id
    // does, while its table in State is still filled.
    ScriptExtender::State* state = g_current;
    if (!state) {
        return nullptr;
    }
    switch (static_cast<SFSE::InterfaceID>(a_id)) {
    case SFSE::InterfaceID::kMessaging:
        return state->options.noMessaging ? nullptr : &state->messaging;
    case SFSE::InterfaceID::kTrampoline:
        return &state->trampoline;
    case SFSE::InterfaceID::kMenu:
        return state->options.noMenuInterface ? nullptr : &state->menu;
    case SFSE::InterfaceID::kTask:
        return &state->task;
    case SFSE::InterfaceID::kPapyrus:
        return &state->papyrus;
    default:
        return nullptr;
    }
}

SFSE::PluginHandle GetPluginHandle()
{
    // Gives a plug-in its own handle during its load entry and kInvalidPluginHandle at any other
    // time, so a plug-in has to keep the value it got while loading.
    return g_current ? g_current->loadingHandle : SFSE::kInvalidPluginHandle;
}

// Finds a plug-in by its record name, including the one being loaded now, since LoadOne lists it
// before calling it. The result points into pluginInfos, which the next LoadOne rebuilds, so it
// holds only until then.
const SFSE::PluginInfo* GetPluginInfo(const char* a_name)
{
    if (!g_current || !a_name) {
        return nullptr;
    }
    for (const SFSE::PluginInfo& info : g_current->pluginInfos) {
        if (std::strcmp(info.name, a_name) == 0) {
            return &info;
        }
    }
    return nullptr;
}

bool RegisterListener(SFSE::PluginHandle a_listener, const char* a_sender,
                      SFSE::MessagingInterface::EventCallback a_handler)
{
    ScriptExtender::State* state = g_current;
    if (!state || state->options.refuseListener || !a_handler) {
        return false;
    }
    // The caller is a plug-in behind a plain function pointer, so a failed allocation becomes
    // false instead of an exception crossing into its code.
    try {
        // A null sender is stored as the empty string, which Deliver takes as every sender.
        // Duplicates are kept, so a handler registered twice is called twice.
        state->listeners.push_back({a_listener, a_sender ? a_sender : "", a_handler});
        return true;
    } catch (...) {
        return false;
    }
}

// Common path of Dispatch and SendSfseMessage. A listener is called when its sender filter is
// empty or equals a_sender and, if a_only is set, when it belongs to that plug-in. One that throws
// is reported and the rest still get the message.
void Deliver(ScriptExtender::State& a_state, const char* a_sender, std::uint32_t a_type, void* a_data,
             std::uint32_t a_length, std::optional<SFSE::PluginHandle> a_only)
{
    // Iterating a copy keeps the loop valid when push_back moves the original; a listener added
    // during delivery hears the next message, not this one.
    const auto listeners = a_state.listeners;  // a listener may register another one
    for (const ScriptExtender::Listener& listener : listeners) {
        if (!listener.sender.empty() && listener.sender != a_sender) {
            continue;
        }
        if (a_only && listener.plugin != *a_only) {
            continue;
        }
        // Built anew for each listener, so changes one makes to the fields do not reach the next;
        // the block behind a_data is shared by all of them.
        SFSE::MessagingInterface::Message message{a_sender, a_type, a_length, a_data};
        try {
            listener.callback(&message);
        } catch (...) {
            a_state.Report("sfse: a messaging listener let an exception escape (message " +
                           std::to_string(a_type) + ")");
        }
    }
}

// A null a_receiver means a broadcast. False means an unknown sender handle, a named receiver that
// is not loaded, or an exception; true does not tell whether a listener was there to hear it.
bool Dispatch(SFSE::PluginHandle a_sender, std::uint32_t a_type, void* a_data, std::uint32_t a_length,
              const char* a_receiver)
{
    ScriptExtender::State* state = g_current;
    if (!state) {
        return false;
    }
    try {
        const LoadedPlugin* sender = nullptr;
        std::optional<SFSE::PluginHandle> receiver;
        for (const LoadedPlugin& plugin : state->plugins) {
            if (plugin.handle == a_sender) {
                sender = &plugin;
            }
            if (a_receiver && plugin.name == a_receiver) {
                receiver = plugin.handle;
            }
        }
        if (!sender || (a_receiver && !receiver)) {
            return false;
        }
        // The message carries a raw pointer to this name, so a copy keeps it valid even if a
        // listener causes the plug-in list to change.
        const std::string senderName = sender->name;
        Deliver(*state, senderName.c_str(), a_type, a_data, a_length, receiver);
        return true;
    } catch (...) {
        return false;
    }
}

// The interface returns nothing, so a null callback or a failed allocation is dropped without a
// sign to the plug-in.
void RegisterMenuCallback(SFSE::MenuInterface::MenuCallback a_callback)
{
    if (g_current && a_callback) {
        try {
            g_current->menuCallbacks.push_back(a_callback);
        } catch (...) {
        }
    }
}

// Entries for the trampoline, task and Papyrus tables. A plug-in gets those interfaces, but
// allocations yield null, tasks are never run and registrations are refused.
void* AllocateNothing(SFSE::PluginHandle, std::size_t) { return nullptr; }
void IgnoreTask(void*) {}
bool RefusePapyrusRegistration(void*) { return false; }

// Why a plug-in's version record rules it out for a_runtimeVersion of the game; empty when it fits.
std::string VersionRecordRefusal(const SFSEPluginVersionData& a_record, std::uint32_t a_runtimeVersion)
{
    if (a_record.dataVersion != SFSEPluginVersionData::kVersion) {
        return "its version record has data version " + std::to_string(a_record.dataVersion) + ", not 1";
    }
    std::string listed;
    bool compatible = false;
    for (const std::uint32_t version : a_record.compatibleVersions) {
        // Zero ends the list early; a full array has no zero and ends with its last element. A
        // zero in first place leaves the list empty, shown as "(none)".
        if (version == 0) {
            break;
        }
        listed += (listed.empty() ? "" : ", ") + VersionText(version);
        compatible = compatible || version == a_runtimeVersion;
    }
    if (!compatible) {
        return "it supports game version " + (listed.empty() ? std::string("(none)") : listed) +
               ", not the running " + VersionText(a_runtimeVersion);
    }
    if (a_record.seVersionRequired > kHostSfseVersion) {
        return "it needs script extender " + VersionText(a_record.seVersionRequired) + ", this is " +
               VersionText(kHostSfseVersion);
    }
    return {};
}

}  // namespace

// Runs the checks from cheapest to last: file, module, version record, load entry. Only a DLL that
// passes them all gets a handle and a place in plugins; the others end in Skip and add nothing to
// a_loaded.
void ScriptExtender::State::LoadOne(const std::filesystem::path& a_path, std::vector<LoadedPlugin>& a_loaded)
{
    std::error_code failure;
    // LoadLibraryW searches several folders for a bare file name; an absolute path ties it to the
    // file that was checked. If it cannot be formed, the path is used as given.
    std::filesystem::path absolute = std::filesystem::absolute(a_path, failure);
    if (failure) {
        absolute = a_path;
    }
    // The file first: the loader's own error for a missing file speaks of a "module".
    const DWORD attributes = ::GetFileAttributesW(absolute.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        Skip(a_path, "cannot open " + PathText(absolute) + ": " + SystemErrorText(::GetLastError()), true);
        return;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        Skip(a_path, PathText(absolute) + " is a folder, not a DLL", true);
        return;
    }
    HMODULE module = ::LoadLibraryW(absolute.c_str());
    if (!module) {
        const DWORD code = ::GetLastError();
        // The file is there, so a module that cannot be found is one the DLL imports.
        const std::string reason = code == ERROR_MOD_NOT_FOUND
                                       ? "a DLL it imports is missing (" + SystemErrorText(code) + ")"
                                       : SystemErrorText(code, PathText(a_path.filename()));
        Skip(a_path, "it cannot be loaded as a DLL: " + reason, true);
        return;
    }
    // For refusals after the module is loaded: it also releases the DLL. The record lies inside
    // the module, so it must not be read after this.
    auto skip = [&](const std::string& a_reason) {
        Skip(a_path, a_reason, false);
        FreeLibrary(module);
    };
    const auto* record =
        reinterpret_cast<const SFSEPluginVersionData*>(GetProcAddress(module, "SFSEPlugin_Version"));
    if (!record) {
        skip("it exports no SFSEPlugin_Version record");
        return;
    }
    if (const std::string refusal = VersionRecordRefusal(*record, options.runtimeVersion); !refusal.empty()) {
        skip(refusal);
        return;
    }
    using LoadEntry = bool (*)(const SFSE::LoadInterface*);
    const auto load = reinterpret_cast<LoadEntry>(
        reinterpret_cast<void*>(GetProcAddress(module, "SFSEPlugin_Load")));
    if (!load) {
        skip("it exports no SFSEPlugin_Load");
        return;
    }

    // The handle is taken only here, so skipped DLLs use up no numbers: the first plug-in kept
    // gets 1, the next 2.
    LoadedPlugin plugin{a_path, RecordName(*record), nextHandle++, false};
    // Listed before its load entry runs, so that Dispatch already knows the plug-in as a sender
    // from within SFSEPlugin_Load.
    plugins.push_back(plugin);
    // Adding to plugins may move the strings the old entries point to, so all entries are made
    // again from their present addresses.
    pluginInfos.clear();
    for (const LoadedPlugin& each : plugins) {
        pluginInfos.push_back({1, each.name.c_str(), 0});
    }
    loadingHandle = plugin.handle;
    bool succeeded = false;
    // An exception leaves succeeded false and so counts as a failed load.
    try {
        succeeded = load(&loadInterface);
    } catch (...) {
        Report("sfse: " + PathText(a_path.filename()) + ": SFSEPlugin_Load let an exception escape");
    }
    loadingHandle = SFSE::kInvalidPluginHandle;
    // A failed load stays loaded: its callbacks may already be registered.
    plugins.back().loadSucceeded = succeeded;
    if (succeeded) {
        if (inform) {
            inform(LoadedLine(a_path, plugin.name, record->pluginVersion));
        }
    } else {
        Report("sfse: " + PathText(a_path.filename()) + ": SFSEPlugin_Load returned false");
    }
    // The kit opens the log first thing in the load entry, so a load that failed has written it too.
    if (inform) {
        inform(PluginLogLine(a_path, plugin.name));
    }
    // Taken from the list, not from the local plugin, whose loadSucceeded is still false.
    a_loaded.push_back(plugins.back());
}

std::string SkipLine(const std::filesystem::path& a_plugin, std::string_view a_reason)
{
    return "sfse: skipped " + PathText(a_plugin.filename()) + ": " + std::string(a_reason);
}

std::string LoadedLine(const std::filesystem::path& a_plugin, std::string_view a_name, std::uint32_t a_version)
{
    return "sfse: loaded " + PathText(a_plugin.filename()) + ": " + std::string(a_name) + " version " +
           VersionText(a_version);
}

std::optional<std::filesystem::path> PluginLogPath(std::string_view a_recordName)
{
    PWSTR documents = nullptr;
    const HRESULT found = ::SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &documents);
    std::optional<std::filesystem::path> path;
    if (SUCCEEDED(found) && documents) {
        // The record name is read as UTF-8, the encoding u8path expects.
        path = std::filesystem::path(documents) / L"My Games" / L"Starfield" / L"SFSE" / L"Logs" /
               std::filesystem::u8path(std::string(a_recordName) + ".log");
    }
    ::CoTaskMemFree(documents);
    return path;
}

std::string PluginLogLine(const std::filesystem::path& a_plugin, std::string_view a_recordName)
{
    const auto path = PluginLogPath(a_recordName);
    if (!path) {
        return "sfse: " + PathText(a_plugin.filename()) + " has no log file: the system knows no Documents folder";
    }
    const auto here = MachinePath(*path);
    return "sfse: " + PathText(a_plugin.filename()) + " logs to " + PathText(*path) +
           (here ? ", on this machine " + PathText(std::filesystem::u8path(*here)) : std::string());
}

ScriptExtender::ScriptExtender(LoaderOptions a_options, hostgame::World& a_world,
                               std::function<void(std::string_view)> a_report,
                               std::function<void(std::string_view)> a_inform)
    : m_state(new State)
{
    m_state->options = std::move(a_options);
    m_state->report = std::move(a_report);
    m_state->inform = std::move(a_inform);
    // Applies the interfaceVersion option to the five tables below it; the load interface is
    // filled without it and carries the host's script extender version and the game version.
    auto version = [&](std::uint32_t a_own) { return m_state->options.interfaceVersion.value_or(a_own); };
    m_state->loadInterface = {kHostSfseVersion, m_state->options.runtimeVersion, 0, 0,
                              &QueryInterface, &GetPluginHandle, &GetPluginInfo};
    m_state->messaging = {version(SFSE::MessagingInterface::kVersion), &RegisterListener, &Dispatch};
    m_state->menu = {version(SFSE::MenuInterface::kVersion), &RegisterMenuCallback};
    m_state->trampoline = {version(SFSE::TrampolineInterface::kVersion), &AllocateNothing, &AllocateNothing};
    m_state->task = {version(SFSE::TaskInterface::kVersion), &IgnoreTask, &IgnoreTask};
    m_state->papyrus = {version(SFSE::PapyrusInterface::kVersion), &RefusePapyrusRegistration};
    g_current = m_state;
    // Looks up g_current at each call instead of capturing this, so after the destructor has
    // cleared it the observer calls nothing.
    a_world.OnMenuShown([](RE::IMenu* a_menu) {
        if (g_current) {
            for (const auto callback : std::vector(g_current->menuCallbacks)) {
                callback(a_menu);
            }
        }
    });
}

ScriptExtender::~ScriptExtender() noexcept
{
    // Clears the pointer only if it is still this object's, so that a ScriptExtender made later
    // stays current.
    if (g_current == m_state) {
        g_current = nullptr;
    }
    delete m_state;
}

std::vector<LoadedPlugin> ScriptExtender::LoadPlugins()
{
    std::vector<LoadedPlugin> loaded = LoadAll();
    // Set before the callback, so that LoadRan is already true inside it, and set even when no
    // plug-in was loaded.
    m_state->loadRan = true;
    if (m_state->onLoaded) {
        m_state->onLoaded();
    }
    return loaded;
}

void ScriptExtender::OnLoaded(std::function<void()> a_callback) { m_state->onLoaded = std::move(a_callback); }

bool ScriptExtender::LoadRan() const noexcept { return m_state->loadRan; }

// With LoaderOptions::plugin set, that path goes straight to LoadOne, without the folder or
// extension checks, and a refusal gives just its own skip line.
std::vector<LoadedPlugin> ScriptExtender::LoadAll()
{
    std::vector<LoadedPlugin> loaded;
    if (m_state->options.plugin) {
        m_state->LoadOne(*m_state->options.plugin, loaded);
        return loaded;
    }
    std::error_code failure;
    const std::filesystem::path folder = std::filesystem::current_path(failure) / "Data" / "SFSE" / "Plugins";
    std::vector<std::filesystem::path> candidates;
    // If the working directory is unknown, the folder is not touched and the report further down
    // gives the reason.
    if (!failure) {
        const DWORD attributes = ::GetFileAttributesW(folder.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            const std::string reason = attributes == INVALID_FILE_ATTRIBUTES ? SystemErrorText(::GetLastError())
                                                                             : std::string("it is not a folder");
            m_state->Report("sfse: no plug-in loaded: cannot open the plug-in folder " + PathText(folder) + ": " +
                            reason);
            return loaded;
        }
        for (const auto& entry : std::filesystem::directory_iterator(folder, failure)) {
            // Kept apart from failure: an entry whose type cannot be read is passed over without
            // ending the whole listing.
            std::error_code typeFailure;
            if (entry.is_regular_file(typeFailure) && HasDllExtension(entry.path())) {
                candidates.push_back(entry.path());
            }
        }
    }
    if (failure) {
        m_state->Report("sfse: no plug-in loaded: cannot list the plug-in folder " + PathText(folder) + ": " +
                        failure.message());
        return loaded;
    }
    // The directory iterator promises no order; sorting makes handles, and with them the order of
    // listeners and menu callbacks, the same in each run.
    std::sort(candidates.begin(), candidates.end());
    for (const auto& path : candidates) {
        m_state->LoadOne(path, loaded);
    }
    if (candidates.empty()) {
        m_state->Report("sfse: no plug-in found: the plug-in folder " + PathText(folder) + " holds no .dll file");
    } else if (m_state->plugins.empty()) {
        m_state->Report("sfse: no plug-in loaded: each DLL in " + PathText(folder) + " was skipped");
    }
    return loaded;
}

void ScriptExtender::SendSfseMessage(std::uint32_t a_type)
{
    // Goes past Dispatch, which would refuse it: the script extender is not in plugins. The
    // message has no data and length 0.
    Deliver(*m_state, "SFSE", a_type, nullptr, 0, std::nullopt);
}

void ScriptExtender::ReportMenu(RE::IMenu* a_menu)
{
    // A copy, so that a callback may register another one without upsetting the loop.
    for (const auto callback : std::vector(m_state->menuCallbacks)) {
        callback(a_menu);
    }
}

// These accessors return references into State: they show later loads and registrations, and end
// with the ScriptExtender.
const std::vector<LoadedPlugin>& ScriptExtender::Plugins() const noexcept { return m_state->plugins; }
const std::vector<SkippedPlugin>& ScriptExtender::Skipped() const noexcept { return m_state->skipped; }
const LoaderOptions& ScriptExtender::Options() const noexcept { return m_state->options; }
const std::vector<ScriptExtender::Listener>& ScriptExtender::Listeners() const noexcept
{
    return m_state->listeners;
}
const std::vector<SFSE::MenuInterface::MenuCallback>& ScriptExtender::MenuCallbacks() const noexcept
{
    return m_state->menuCallbacks;
}

}  // namespace hostsfse
