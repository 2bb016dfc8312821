// Raises a real fatal report, for the fatal report test to watch from outside:
//   kestrova_diag_fatal_child.exe            sets up the log first, then reports
//   kestrova_diag_fatal_child.exe --early    reports before the log is set up
//   kestrova_diag_fatal_child.exe --null-interface
//                                            starts the kit with no load interface
//   kestrova_diag_fatal_child.exe --lookup-on-threads
//                                            sets up the log, then makes the first address
//                                            lookup on several other threads at once, into an
//                                            address library cut short after its header (in a
//                                            game folder of its own below the temporary folder)
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "REL/IDDatabase.h"
#include "SFSE/API.h"
#include "diag/Fatal.h"
#include "diag/Log.h"
#include "diag/LogSetup.h"

namespace {

// A game folder holding the address library of this program's version (given by its CMakeLists)
// for the Microsoft Store build, cut after a header that promises five records.
void EnterGameFolderWithACutLibrary()
{
    const auto folder = std::filesystem::temp_directory_path() /
                        ("kestrova-fatal-child-" + std::to_string(::GetCurrentProcessId()));
    std::filesystem::create_directories(folder / "Data" / "SFSE" / "Plugins");
    std::filesystem::current_path(folder);
    const std::uint32_t header[] = {2, KESTROVA_TEST_GAME_VERSION, 0, 8, 5};
    std::ofstream(folder / "Data" / "SFSE" / "Plugins" / ("versionlib-" KESTROVA_TEST_GAME_VERSION_NAME "-1.bin"),
                  std::ios::binary)
        .write(reinterpret_cast<const char*>(header), sizeof header);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--null-interface") {
        SFSE::Init(nullptr);
        return 0;  // never reached: a null interface is fatal before anything is set up
    }
    if (mode != "--early") {
        // Its log file in the shared Documents folder is this program's alone.
        diag::SetUpLog("KestrovaDiagFatalChild");
        diag::Info("child is up");
    }
    if (mode == "--lookup-on-threads") {
        EnterGameFolderWithACutLibrary();
        // Script threads making the first lookup while the loading thread waits for them: one
        // loads and reports, the others wait for the load; the report ends them all.
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([] { static_cast<void>(REL::IDDatabase::id2offset(34452)); });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        return 0;  // never reached: the report ends the process with exit code 1
    }
    diag::report_fatal("failed {} to map Gr\xC3\xB6\xC3\x9F" "e");
    return 0;  // never reached: the report ends the process with exit code 1
}
