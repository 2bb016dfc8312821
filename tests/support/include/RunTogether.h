#pragma once
// Threads started together, for the tests of first uses that race: the threads' first steps must
// meet, not follow one another as the threads happen to be created. Needs no operating system.

#include <chrono>
#include <functional>

namespace kestrova::testing {

// Runs a_body(0) ... a_body(a_threads - 1), each on a thread of its own, and returns once all have
// ended. No body begins before every thread is running; then all are released at the same moment
// (they spin, rather than sleep, so that none wakes late). Threads that are not all running within
// a_startLimit fail the test, and the waiting ones are released then, so the call never waits
// without bound for a start. a_body must not throw.
void RunTogether(int a_threads, const std::function<void(int)>& a_body,
                 std::chrono::seconds a_startLimit = std::chrono::seconds(60));

}  // namespace kestrova::testing
