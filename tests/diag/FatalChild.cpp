// Raises a real fatal report, for the fatal report test to watch from outside:
//   kestrova_diag_fatal_child.exe            sets up the log first, then reports
//   kestrova_diag_fatal_child.exe --early    reports before the log is set up
//   kestrova_diag_fatal_child.exe --null-interface
//                                            starts the kit with no load interface
#include <cstring>

#include "SFSE/API.h"
#include "SFSE/Interfaces.h"
#include "diag/Fatal.h"
#include "diag/Log.h"
#include "diag/LogSetup.h"

// The name of this program's log file in the shared Documents folder, its own alone.
extern "C" __declspec(dllexport) constinit const SFSEPluginVersionData SFSEPlugin_Version{
    .dataVersion = SFSEPluginVersionData::kVersion,
    .pluginVersion = SFSE::PackVersion(1, 2, 0, 0),
    .pluginName = "KestrovaDiagFatalChild",
    .author = "Kestrova",
    .addressIndependence = 2,
    .structureIndependence = 4,
    .compatibleVersions = {SFSE::PackVersion(1, 9, 71, 0)},
    .seVersionRequired = 0,
    .reservedNonBreaking = 0,
    .reservedBreaking = 0,
};

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--null-interface") == 0) {
        SFSE::Init(nullptr);
        return 0;  // never reached: a null interface is fatal before anything is set up
    }
    const bool early = argc > 1 && std::strcmp(argv[1], "--early") == 0;
    if (!early) {
        diag::SetUpLog();
        diag::info("child is up");
    }
    diag::report_fatal("failed {} to map Gr\xC3\xB6\xC3\x9F" "e");
    return 0;  // never reached: the report ends the process with exit code 1
}
