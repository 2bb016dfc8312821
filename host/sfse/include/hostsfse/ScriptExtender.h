#pragma once
// The script extender's side of the stand-in host: loads plug-ins as the real loader does, gives
// them the load, messaging and menu interfaces, and relays messages and menus to them.
//
// One ScriptExtender exists at a time: the interfaces handed to plug-ins are plain function
// tables without context, so they act on the current one. Use from one thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SFSE/Interfaces.h"

namespace hostgame {
class World;
}

namespace hostsfse {

// The fault switches and the choice of plug-ins, fixed for the life of a ScriptExtender.
struct LoaderOptions {
    // Only this DLL instead of every DLL in Data\SFSE\Plugins below the working directory.
    std::optional<std::filesystem::path> plugin;
    bool noMessaging = false;       // QueryInterface(kMessaging) answers null
    bool noMenuInterface = false;   // QueryInterface(kMenu) answers null
    bool refuseListener = false;    // RegisterListener returns false and keeps nothing
    // Every interface reports this version instead of its own.
    std::optional<std::uint32_t> interfaceVersion;
    // The running game version, packed as SFSE::PackVersion, that a plug-in must list.
    std::uint32_t runtimeVersion = SFSE::PackVersion(1, 9, 71, 0);
};

struct LoadedPlugin {
    std::filesystem::path path;
    std::string name;           // the version record's name field
    SFSE::PluginHandle handle;  // given out to it by the load interface
    bool loadSucceeded;         // what its SFSEPlugin_Load returned
};

// A DLL the loader tried and did not keep.
struct SkippedPlugin {
    std::filesystem::path path;
    std::string reason;       // as in its report line
    bool unloadable = false;  // the file could not be opened or loaded as a DLL at all
};

class ScriptExtender {
public:
    // a_report receives one line per skipped or failed plug-in, and one when no plug-in was found;
    // a_inform one line per plug-in loaded (the host writes both to stderr). Either may be empty.
    // Adds a menu observer to a_world: menu callbacks hear of every menu shown.
    ScriptExtender(LoaderOptions a_options, hostgame::World& a_world,
                   std::function<void(std::string_view)> a_report,
                   std::function<void(std::string_view)> a_inform = {});
    ScriptExtender(const ScriptExtender&) = delete;
    ScriptExtender& operator=(const ScriptExtender&) = delete;
    // Plug-ins stay loaded: the game may still hold their sinks and handlers.
    ~ScriptExtender() noexcept;

    // Loads the plug-ins (in file-name order) and calls SFSEPlugin_Load of each one whose version
    // record lists LoaderOptions::runtimeVersion; each one loaded gets an inform line,
    // "sfse: loaded NAME.dll: RECORD NAME version V", and each one whose SFSEPlugin_Load was
    // called one more, the log file it writes (PluginLogLine). A DLL that cannot be opened or loaded (the
    // system's reason in words), has no SFSEPlugin_Version or SFSEPlugin_Load, or lists other
    // versions only is skipped with a report line and unloaded; with no plug-in loaded at all one
    // report line says so. Then calls the OnLoaded callback. Returns the plug-ins loaded this
    // time; Skipped() has the others.
    std::vector<LoadedPlugin> LoadPlugins();

    // Called at the end of every LoadPlugins, when the plug-ins' load entries have returned.
    void OnLoaded(std::function<void()> a_callback);

    // Whether LoadPlugins ran.
    [[nodiscard]] bool LoadRan() const noexcept;

    // Sends a message of a_type from the sender "SFSE" to every listener registered for that
    // sender (or for every sender), in registration order.
    void SendSfseMessage(std::uint32_t a_type);

    // Calls every registered menu callback with a_menu, in registration order.
    void ReportMenu(RE::IMenu* a_menu);

    [[nodiscard]] const std::vector<LoadedPlugin>& Plugins() const noexcept;
    [[nodiscard]] const std::vector<SkippedPlugin>& Skipped() const noexcept;
    [[nodiscard]] const LoaderOptions& Options() const noexcept;

    // What plug-ins registered, for tests.
    struct Listener {
        SFSE::PluginHandle plugin;
        std::string sender;  // empty: every sender
        SFSE::MessagingInterface::EventCallback callback;
    };
    [[nodiscard]] const std::vector<Listener>& Listeners() const noexcept;
    [[nodiscard]] const std::vector<SFSE::MenuInterface::MenuCallback>& MenuCallbacks() const noexcept;

    struct State;

private:
    // The plug-ins of the folder, or the one of LoaderOptions::plugin.
    std::vector<LoadedPlugin> LoadAll();

    State* m_state;
};

// The line reported for a plug-in that is skipped, e.g. "sfse: skipped Foo.dll: ...".
// Exposed so tests compare against the host's own wording.
std::string SkipLine(const std::filesystem::path& a_plugin, std::string_view a_reason);

// The line for a plug-in loaded: "sfse: loaded Foo.dll: Its Record Name version 1.2.0.0".
std::string LoadedLine(const std::filesystem::path& a_plugin, std::string_view a_name, std::uint32_t a_version);

// Where a plug-in built on the kit logs: the Documents known folder's
// "My Games\Starfield\SFSE\Logs\" and its record name + ".log"; nothing when the system knows no
// Documents folder.
std::optional<std::filesystem::path> PluginLogPath(std::string_view a_recordName);

// "sfse: Foo.dll logs to PATH" (PathText), with ", on this machine PATH" under Wine (MachinePath),
// or, without a Documents folder, that it has none.
std::string PluginLogLine(const std::filesystem::path& a_plugin, std::string_view a_recordName);

}  // namespace hostsfse
