#include "StringPool.h"

#include <string>
#include <unordered_set>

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

}  // namespace hostgame::detail
