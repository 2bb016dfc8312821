// KestrovaLogFloor.dll: the floor that the plug-in's event and request costs are measured against.
// Loaded by the stand-in host beside Kestrova.dll, it sets up the same log (the same set-up code:
// a mutex-guarded file sink flushed at info, then the debugger sink, the same line format) in a
// file of its own, and for each script extender message of type kWriteGroupBase + G writes the
// lines of group G of Data\SFSE\Plugins\KestrovaLogFloor.txt, one flushed log call per line.
// So `repeat N message T` in the host times N writes of exactly the lines one event or one
// request writes, through the same host loop that times the plug-in.
//
// KestrovaLogFloor.txt: groups of lines separated by one empty line, read once at load. A
// benchmark aid, not a product: it reports a missing file on the console of the host and goes on.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "SFSE/Interfaces.h"
#include "diag/Log.h"
#include "diag/LogSetup.h"

namespace {

// Message types at and above this one write a group; far from the script extender's own (0 to 3).
constexpr std::uint32_t kWriteGroupBase = 0x464C0000;

std::vector<std::vector<std::string>> g_groups;

std::vector<std::vector<std::string>> ReadGroups(const char* a_path)
{
    std::vector<std::vector<std::string>> groups(1);
    std::ifstream file(a_path, std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            groups.emplace_back();
        } else {
            groups.back().push_back(line);
        }
    }
    return groups;
}

void OnMessage(SFSE::MessagingInterface::Message* a_message)
{
    if (a_message == nullptr || a_message->type < kWriteGroupBase ||
        a_message->type - kWriteGroupBase >= g_groups.size()) {
        return;
    }
    for (const std::string& line : g_groups[a_message->type - kWriteGroupBase]) {
        diag::info("{}", line);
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
        diag::SetUpLog("KestrovaLogFloor");
        g_groups = ReadGroups(R"(Data\SFSE\Plugins\KestrovaLogFloor.txt)");
        const auto* messaging = a_sfse ? static_cast<const SFSE::MessagingInterface*>(
                                             a_sfse->QueryInterface(static_cast<std::uint32_t>(SFSE::InterfaceID::kMessaging)))
                                       : nullptr;
        if (messaging == nullptr ||
            !messaging->RegisterListener(a_sfse->GetPluginHandle(), "SFSE", &OnMessage)) {
            std::fputs("KestrovaLogFloor: no messaging listener: the floor cannot be measured\n", stderr);
        }
    } catch (...) {
        std::fputs("KestrovaLogFloor: set-up failed\n", stderr);
    }
    return true;
}

}  // extern "C"
