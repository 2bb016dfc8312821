// The native build's call of detail/UnwindRelease.h: a plain call. Nothing on these systems
// raises structured exceptions; this plug-in's own exceptions reach the hold's owner, whose
// destructor lets go of it.

#include "starmap/detail/UnwindRelease.h"

namespace kestrova::detail {

extern "C" void kestrova_CallReleasingOnUnwind(void (*a_body)(void* a_context), void* a_context,
                                               UnwindRelease* /*a_release*/)
{
    a_body(a_context);
}

}  // namespace kestrova::detail
