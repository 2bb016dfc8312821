#pragma once
// Who the plug-in is and which game it runs on, as the script extender reads it.

#include <cstddef>
#include <string_view>

#include "SFSE/Interfaces.h"

namespace kestrova {

inline constexpr std::string_view kPluginAuthor = "Kestrova Project";
// The name field also names the log file: "<name>.log".
inline constexpr std::string_view kPluginDisplayName = "Kestrova - SFSE Plugin by Kestrova Project";
inline constexpr std::uint32_t kPluginVersion = SFSE::PackVersion(1, 2, 0, 0);
inline constexpr std::uint32_t kSupportedGameVersion = SFSE::PackVersion(1, 9, 71, 0);

constexpr SFSEPluginVersionData MakePluginVersionData() noexcept
{
    SFSEPluginVersionData data{};
    data.dataVersion = SFSEPluginVersionData::kVersion;
    data.pluginVersion = kPluginVersion;
    for (std::size_t i = 0; i < kPluginDisplayName.size(); ++i) {
        data.pluginName[i] = kPluginDisplayName[i];
    }
    for (std::size_t i = 0; i < kPluginAuthor.size(); ++i) {
        data.author[i] = kPluginAuthor[i];
    }
    data.addressIndependence = 2;
    data.structureIndependence = 4;
    data.compatibleVersions[0] = kSupportedGameVersion;
    data.seVersionRequired = 0;
    return data;
}

static_assert(kPluginDisplayName.size() < sizeof(SFSEPluginVersionData::pluginName));
static_assert(kPluginAuthor.size() < sizeof(SFSEPluginVersionData::author));
static_assert(MakePluginVersionData().pluginVersion == 0x01020000);
static_assert(MakePluginVersionData().compatibleVersions[0] == 0x01090470);

}  // namespace kestrova
