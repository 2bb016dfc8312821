#pragma once
// How the writers of the held star map menu wait, and what they log about a long wait.

#include <cstdint>

#include "starmap/detail/ReadEpochs.h"

namespace kestrova::detail {

// The wait policy of GalaxyStarMapMenuPtr's read lock: the released build's spins and pauses,
// and the two reports as lines of ReplaceStarMapMenu. Waiting writes one warning naming how many
// reads (or that another replacement) it waits for; Through one info line with how long it took.
struct StarMapMenuWaiting : SystemWaiting {
    static void Waiting(Awaited a_what, std::uint32_t a_pending, Clock::duration a_waited) noexcept;
    static void Through(Awaited a_what, Clock::duration a_waited) noexcept;
};

using StarMapMenuReadEpochs = BasicReadEpochs<StarMapMenuWaiting>;

}  // namespace kestrova::detail
