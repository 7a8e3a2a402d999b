#include "app/production/PageTitleWaits.h"

#include <algorithm>
#include <functional>
#include <queue>

namespace Discwright {

std::vector<bool> PageTitleWaits::titlesToWaitFor(const std::vector<double> &work, int jobsAtOnce)
{
    const size_t slots = size_t(std::max(1, jobsAtOnce));
    std::vector<bool> waits(work.size(), false);
    // When each running title ends, soonest first: a late title starts in the slot that frees
    // first.
    std::priority_queue<double, std::vector<double>, std::greater<>> ends;
    double longest = 0.0;
    for (size_t i = 0; i < work.size(); ++i) {
        const double own = std::max(work[i], 0.0);
        if (i < slots) {
            waits[i] = true;
            ends.push(own);
            longest = std::max(longest, own);
            continue;
        }
        const double start = ends.top();
        ends.pop();
        const double end = start + own;
        ends.push(end);
        waits[i] = end <= kLateEndShare * longest;
    }
    return waits;
}

} // namespace Discwright
