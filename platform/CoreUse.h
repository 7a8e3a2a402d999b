#pragma once

// How many cores the machine and this process keep busy, measured over a short window. A run that
// decides whether its jobs may give way to one another asks what the other programs do at that
// moment: the load average of the last minute also counts this process's own last run, and the
// reference a bench ran just before, and so says "busy" on a machine that has gone quiet.
//
// Any thread; coreUse blocks the calling thread for the window.

#include <chrono>

namespace platform {

struct CoreUse
{
    // Cores busy on the whole machine and in this process, on average over the window; both -1
    // when the system's counts cannot be read.
    double all = -1.0;
    double own = -1.0;
    // What the other programs keep busy, never below 0; -1 when unknown.
    double others() const { return all < 0 || own < 0 ? -1.0 : all > own ? all - own : 0.0; }
};

CoreUse coreUse(std::chrono::milliseconds window);

} // namespace platform
