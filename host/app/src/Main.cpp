// Starfield.exe: the stand-in host. Everything happens in RunHost; this only reads the options.
#include <cstdio>
#include <string>
#include <vector>

#include "Host.h"
#include "hostgame/World.h"
#include "hostreceiver/ReceiverReference.h"

int main(int argc, char** argv)
{
    try {
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        const hostapp::ParsedOptions parsed = hostapp::ParseHostOptions(arguments);
        if (!parsed.options) {
            // One line: the usage text would push the error off the screen.
            std::fprintf(stderr, "host: error: %s (Starfield.exe --help lists the options)\n", parsed.error.c_str());
            return ExitStatus(hostbase::ExitCode::kBadScenario);
        }
        if (parsed.options->help) {
            std::fputs(hostapp::HelpText(hostgame::World::EventNames()).c_str(), stdout);
            return ExitStatus(hostbase::ExitCode::kDone);
        }
        if (parsed.options->listEvents) {
            std::fputs(hostreceiver::ReferenceText().c_str(), stdout);
            return ExitStatus(hostbase::ExitCode::kDone);
        }
        return ExitStatus(hostapp::RunHost(*parsed.options));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "host: error: %s\n", failure.what());
        return ExitStatus(hostbase::ExitCode::kSetUpFailed);
    }
}
