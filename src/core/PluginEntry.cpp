// The two exports of Kestrova.dll and nothing else; the work is in Startup.cpp.
#include "SFSE/Interfaces.h"
#include "core/PluginVersion.h"
#include "core/Startup.h"

extern "C" {

// Read by the script extender before it loads the plug-in, and by the log set-up for the log
// file's name.
extern const SFSEPluginVersionData SFSEPlugin_Version;
const SFSEPluginVersionData SFSEPlugin_Version = kestrova::MakePluginVersionData();

// Called once by the script extender, on its loading thread. Lets no exception out: LoadPlugin
// runs its work through the callback guard.
bool SFSEPlugin_Load(const SFSE::LoadInterface* a_sfse) noexcept
{
    return kestrova::LoadPlugin(a_sfse);
}

}  // extern "C"
