/*
 * Holds the pointer through which the door finds the current world, and words the reports about
 * calls that went wrong. Two reports go straight to stderr, as they have no recorder at hand; the
 * other two go into the world's records and name the plug-in call concerned.
 */
#include "Door.h"

#include <cstdio>

namespace hostgame::detail {
namespace {

// Not owned, and not guarded by the world's lock: that lock is reached through this very pointer.
WorldParts* g_currentParts = nullptr;

// How the records name a call into a plug-in when a fault was caught inside it.
std::string CallName(PluginCall a_call, std::string_view a_name)
{
    switch (a_call) {
    case PluginCall::kProcessEvent:
        return "ProcessEvent of " + std::string(a_name);
    case PluginCall::kCommandHandler:
        return "the command handler of " + std::string(a_name);
    case PluginCall::kMenuCallback:
        return "a menu callback for " + std::string(a_name);
    }
    return std::string(a_name);
}

}  // namespace

WorldParts* CurrentParts() noexcept { return g_currentParts; }

void SetCurrentParts(WorldParts* a_parts) noexcept { g_currentParts = a_parts; }

void ComplainWithoutWorld(const char* a_what) noexcept
{
    std::fprintf(stderr, "game: error: %s (no game world)\n", a_what);
    // Flushed at once, so the line is out even if the process dies right after.
    std::fflush(stderr);
}

void ReportEscape(const char* a_what, const char* a_reason) noexcept
{
    std::fprintf(stderr, "game: error: %s failed: %s\n", a_what, a_reason);
    std::fflush(stderr);
}

void NoteCaughtFault(Recorder& a_records, std::uint32_t a_code, PluginCall a_call, std::string_view a_name)
{
    // Ten characters and the terminator fit; the code is padded to eight digits, so 5 would read
    // 0x00000005.
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(a_code));
    a_records.Emit(Record::Kind::kCaughtFault, "caught exception " + std::string(code) +
                                                   " raised inside a plug-in call (" + CallName(a_call, a_name) + ")");
}

void NoteEscape(Recorder& a_records, PluginCall a_call, std::string_view a_name)
{
    const std::string name(a_name);
    // A value outside the enumeration records nothing.
    switch (a_call) {
    case PluginCall::kProcessEvent:
        a_records.Complain("a " + name + " sink let an exception escape");
        return;
    case PluginCall::kCommandHandler:
        a_records.Complain("the handler of \"" + name + "\" let an exception escape");
        return;
    case PluginCall::kMenuCallback:
        a_records.Complain("a menu callback let an exception escape for " + name);
        return;
    }
}

}  // namespace hostgame::detail
