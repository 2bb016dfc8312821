#include "StringPool.h"

#include <cstdio>
#include <string>
#include <unordered_set>

#include "WorldState.h"

namespace hostgame::detail {
namespace {

std::unordered_set<std::string>& Pool()
{
    static std::unordered_set<std::string> pool;
    return pool;
}

}  // namespace

const char* PoolText(std::string_view a_text)
{
    return Pool().emplace(a_text).first->c_str();
}

bool IsPoolText(const char* a_text)
{
    const auto& pool = Pool();
    const auto found = pool.find(a_text);
    return found != pool.end() && found->c_str() == a_text;
}

RE::GameString* MakeGameStringService(RE::GameString* a_string, const char* a_text, std::uint32_t) noexcept
{
    World::State* state = CurrentState();
    if (!state) {
        ComplainWithoutWorld("MakeGameString called");
        return a_string;
    }
    try {
        if (!a_string) {
            state->Complain("MakeGameString: null string handle");
            return a_string;
        }
        if (a_string->data) {
            state->Complain("MakeGameString: the handle was not zeroed (it still names \"" +
                            std::string(a_string->data) + "\")");
        }
        a_string->data = PoolText(a_text ? a_text : "");
        ++state->counters.gameStrings;
    } catch (...) {
        std::fputs("game: error: MakeGameString ran out of memory\n", stderr);
    }
    return a_string;
}

void ReleaseGameStringService(RE::GameString* a_string) noexcept
{
    World::State* state = CurrentState();
    if (!state) {
        ComplainWithoutWorld("ReleaseGameString called");
        return;
    }
    try {
        if (!a_string) {
            state->Complain("ReleaseGameString: null string handle");
            return;
        }
        if (!a_string->data) {
            return;
        }
        if (!IsPoolText(a_string->data)) {
            state->Complain("ReleaseGameString: the handle names no text of the game's pool");
            return;
        }
        a_string->data = nullptr;
        --state->counters.gameStrings;
    } catch (...) {
        std::fputs("game: error: ReleaseGameString failed\n", stderr);
    }
}

}  // namespace hostgame::detail
