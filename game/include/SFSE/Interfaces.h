#pragma once
// The script extender's published plug-in interface: the version record a plug-in exports and the
// interfaces its load entry receives. Plain C layouts: the loader and the plug-in are separate
// binaries.

#include <cstddef>
#include <cstdint>

#include "RE/Abi.h"

namespace RE {
class IMenu;
}

// Exported by every plug-in as "SFSEPlugin_Version" (604 bytes).
struct SFSEPluginVersionData {
    static constexpr std::uint32_t kVersion = 1;

    std::uint32_t dataVersion;               //   0: kVersion
    std::uint32_t pluginVersion;             //   4: packed like game versions
    char pluginName[256];                    //   8: zero-terminated
    char author[256];                        // 264: zero-terminated
    std::uint32_t addressIndependence;       // 520
    std::uint32_t structureIndependence;     // 524
    std::uint32_t compatibleVersions[16];    // 528: zero-terminated list
    std::uint32_t seVersionRequired;         // 592: 0 = no minimum
    std::uint32_t reservedNonBreaking;       // 596
    std::uint32_t reservedBreaking;          // 600
};
static_assert(sizeof(SFSEPluginVersionData) == 604);
static_assert(offsetof(SFSEPluginVersionData, pluginName) == 8);
static_assert(offsetof(SFSEPluginVersionData, author) == 264);
static_assert(offsetof(SFSEPluginVersionData, addressIndependence) == 520);
static_assert(offsetof(SFSEPluginVersionData, structureIndependence) == 524);
static_assert(offsetof(SFSEPluginVersionData, compatibleVersions) == 528);
static_assert(offsetof(SFSEPluginVersionData, seVersionRequired) == 592);
static_assert(offsetof(SFSEPluginVersionData, reservedBreaking) == 600);

namespace SFSE {

// Versions packed as major (8 bits), minor (8), patch (12), build (4).
constexpr std::uint32_t PackVersion(std::uint32_t major, std::uint32_t minor, std::uint32_t patch,
                                    std::uint32_t build) noexcept
{
    return ((major & 0xFF) << 24) | ((minor & 0xFF) << 16) | ((patch & 0xFFF) << 4) | (build & 0xF);
}

using PluginHandle = std::uint32_t;
inline constexpr PluginHandle kInvalidPluginHandle = 0xFFFFFFFF;

// Identifiers of the interfaces a plug-in can query.
enum class InterfaceID : std::uint32_t {
    kInvalid = 0,
    kMessaging = 1,
    kTrampoline = 2,
    kMenu = 3,
    kTask = 4,
    kPapyrus = 5,
};

struct PluginInfo {
    std::uint32_t infoVersion;
    const char* name;
    std::uint32_t version;
};

// Handed to SFSEPlugin_Load; valid for that call.
struct LoadInterface {
    std::uint32_t sfseVersion;
    std::uint32_t runtimeVersion;
    std::uint32_t editorVersion;
    std::uint32_t isEditor;
    // One of the interfaces below by its identifier, or null when the loader has none.
    void* (*QueryInterface)(std::uint32_t a_id);
    // The handle of the plug-in being loaded.
    PluginHandle (*GetPluginHandle)();
    const PluginInfo* (*GetPluginInfo)(const char* a_name);
};

// Every interface begins with its version number.
struct MessagingInterface {
    static constexpr std::uint32_t kVersion = 1;

    // The messages of the sender "SFSE", by type.
    enum : std::uint32_t {
        kPostLoad = 0,
        kPostPostLoad = 1,
        kPostDataLoad = 2,
        kPostPostDataLoad = 3,
    };

    struct Message {
        const char* sender;
        std::uint32_t type;
        std::uint32_t dataLen;
        void* data;
    };
    using EventCallback = void (*)(Message* a_message);

    std::uint32_t interfaceVersion;
    // Registers a listener for the messages of one sender. False when refused.
    bool (*RegisterListener)(PluginHandle a_listener, const char* a_sender, EventCallback a_handler);
    bool (*Dispatch)(PluginHandle a_sender, std::uint32_t a_type, void* a_data, std::uint32_t a_length,
                     const char* a_receiver);
};

struct MenuInterface {
    static constexpr std::uint32_t kVersion = 2;

    // Called with a menu object whenever a menu comes up.
    using MenuCallback = void (*)(RE::IMenu* a_menu);

    std::uint32_t interfaceVersion;
    void (*Register)(MenuCallback a_callback);
};

struct TrampolineInterface {
    static constexpr std::uint32_t kVersion = 1;
    std::uint32_t interfaceVersion;
    void* (*AllocateFromBranchPool)(PluginHandle a_plugin, std::size_t a_size);
    void* (*AllocateFromLocalPool)(PluginHandle a_plugin, std::size_t a_size);
};

struct PapyrusInterface {
    static constexpr std::uint32_t kVersion = 2;
    std::uint32_t interfaceVersion;
    bool (*Register)(void* a_callback);
};

struct TaskInterface {
    static constexpr std::uint32_t kVersion = 1;
    std::uint32_t interfaceVersion;
    void (*AddTask)(void* a_task);
    void (*AddPermanentTask)(void* a_task);
};

static_assert(sizeof(InterfaceID) == 4);
static_assert(sizeof(PluginInfo) == 24 && offsetof(PluginInfo, name) == 8 && offsetof(PluginInfo, version) == 16);
static_assert(sizeof(LoadInterface) == 40);
static_assert(offsetof(LoadInterface, isEditor) == 12);
static_assert(offsetof(LoadInterface, QueryInterface) == 16);
static_assert(offsetof(LoadInterface, GetPluginHandle) == 24);
static_assert(offsetof(LoadInterface, GetPluginInfo) == 32);
static_assert(sizeof(MessagingInterface::Message) == 24);
static_assert(offsetof(MessagingInterface::Message, type) == 8);
static_assert(offsetof(MessagingInterface::Message, dataLen) == 12);
static_assert(offsetof(MessagingInterface::Message, data) == 16);
static_assert(sizeof(MessagingInterface) == 24);
static_assert(offsetof(MessagingInterface, RegisterListener) == 8);
static_assert(offsetof(MessagingInterface, Dispatch) == 16);
static_assert(sizeof(MenuInterface) == 16 && offsetof(MenuInterface, Register) == 8);
static_assert(sizeof(TrampolineInterface) == 24);
static_assert(offsetof(TrampolineInterface, AllocateFromBranchPool) == 8);
static_assert(offsetof(TrampolineInterface, AllocateFromLocalPool) == 16);
static_assert(sizeof(PapyrusInterface) == 16 && offsetof(PapyrusInterface, Register) == 8);
static_assert(sizeof(TaskInterface) == 24);
static_assert(offsetof(TaskInterface, AddTask) == 8 && offsetof(TaskInterface, AddPermanentTask) == 16);

}  // namespace SFSE
