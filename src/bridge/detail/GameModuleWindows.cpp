#include "bridge/detail/GameModule.h"

#include <windows.h>

namespace kestrova::detail {
namespace {

class StarfieldModule final : public GameModule {
public:
    std::uint64_t Base() noexcept override
    {
        return reinterpret_cast<std::uintptr_t>(::GetModuleHandleW(L"Starfield.exe"));
    }
};

}  // namespace

GameModule& SystemGameModule() noexcept
{
    // Never destroyed: the command's log lines may come while the process ends.
    static StarfieldModule* const module = new StarfieldModule();
    return *module;
}

}  // namespace kestrova::detail
