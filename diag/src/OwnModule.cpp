#include "diag/OwnModule.h"

namespace diag {
namespace {

// Any address inside the binary names its module.
constexpr char kAddressInThisModule = 0;

}  // namespace

HMODULE OwnModule() noexcept
{
    HMODULE module = nullptr;
    if (::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                 GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             reinterpret_cast<LPCWSTR>(&kAddressInThisModule), &module) == FALSE) {
        return nullptr;
    }
    return module;
}

}  // namespace diag
