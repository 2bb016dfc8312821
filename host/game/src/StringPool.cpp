#include "StringPool.h"

#include <string>
#include <unordered_set>

#include "Door.h"
#include "Values.h"
#include "diag/Mutex.h"

namespace hostgame::detail {
namespace {

// The pool outlives every world, so it has a lock of its own: command names and event names are
// pooled outside any world's door too. Its texts never move (the set's nodes stay put).
struct Pool {
    kestrova::Mutex lock;
    std::unordered_set<std::string> texts KESTROVA_GUARDED_BY(lock);
};

Pool& ThePool()
{
    static Pool pool;
    return pool;
}

}  // namespace

const char* PoolText(std::string_view a_text)
{
    Pool& pool = ThePool();
    const kestrova::MutexLock guard(pool.lock);
    return pool.texts.emplace(a_text).first->c_str();
}

bool IsPoolText(const char* a_text)
{
    Pool& pool = ThePool();
    const kestrova::MutexLock guard(pool.lock);
    const auto found = pool.texts.find(a_text);
    return found != pool.texts.end() && found->c_str() == a_text;
}

RE::GameString* MakeGameStringService(RE::GameString* a_string, const char* a_text, std::uint32_t) noexcept
{
    return Door("MakeGameString called", a_string, [&](Inside& a_inside) KESTROVA_REQUIRES(a_inside) {
        if (!a_string) {
            a_inside.Complain("MakeGameString: null string handle");
            return a_string;
        }
        if (a_string->data) {
            a_inside.Complain("MakeGameString: the handle was not zeroed (it still names \"" +
                              std::string(a_string->data) + "\")");
        }
        a_string->data = PoolText(a_text ? a_text : "");
        ++a_inside.Values().counters.gameStrings;
        return a_string;
    });
}

void ReleaseGameStringService(RE::GameString* a_string) noexcept
{
    Door("ReleaseGameString called", [&](Inside& a_inside) KESTROVA_REQUIRES(a_inside) {
        if (!a_string) {
            a_inside.Complain("ReleaseGameString: null string handle");
            return;
        }
        if (!a_string->data) {
            return;
        }
        if (!IsPoolText(a_string->data)) {
            a_inside.Complain("ReleaseGameString: the handle names no text of the game's pool");
            return;
        }
        a_string->data = nullptr;
        --a_inside.Values().counters.gameStrings;
    });
}

}  // namespace hostgame::detail
