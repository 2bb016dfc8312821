// What the writers of the held star map menu log about a long wait.

#include "starmap/detail/StarMapMenuWaiting.h"

#include <chrono>

#include "diag/Log.h"

namespace kestrova::detail {

// a_pending counts only when the wait is for reads; for kWriter it is ignored, so its value does
// not matter there.
void StarMapMenuWaiting::Waiting(Awaited a_what, std::uint32_t a_pending, Clock::duration a_waited) noexcept
{
    // The cast cuts toward zero, so a wait of 1.9 s is logged as 1 s.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(a_waited).count();
    if (a_what == Awaited::kWriter) {
        diag::Warn("ReplaceStarMapMenu: warning: waited {} s for another replacement of GalaxyStarMapMenu still in progress.",
                   seconds);
    } else {
        // Only a count of exactly 1 takes the singular: 1 gives "1 read", 2 gives "2 reads".
        diag::Warn("ReplaceStarMapMenu: warning: waited {} s for {} {} of GalaxyStarMapMenu still in flight.", seconds,
                   a_pending, a_pending == 1 ? "read" : "reads");
    }
}

void StarMapMenuWaiting::Through(Awaited a_what, Clock::duration a_waited) noexcept
{
    // A duration counted in double converts without a cast and keeps the fraction: 1340 ms becomes
    // 1.34 and is logged as 1.3 s.
    const double seconds = std::chrono::duration<double>(a_waited).count();
    if (a_what == Awaited::kWriter) {
        diag::Info("ReplaceStarMapMenu: the other replacement of GalaxyStarMapMenu ended after {:.1f} s.", seconds);
    } else {
        diag::Info("ReplaceStarMapMenu: the reads of GalaxyStarMapMenu ended after {:.1f} s.", seconds);
    }
}

}  // namespace kestrova::detail
