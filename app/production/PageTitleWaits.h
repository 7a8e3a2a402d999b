#pragma once

#include <vector>

namespace Discwright {

/**
 * Which titles a production's page waits for, to take their pictures from the title jobs
 * (KeptTitlePictures), and which it decodes itself. Plain arithmetic: any thread.
 *
 * At most so many jobs run at once, so a title may start only when an earlier one has ended. A
 * page that waits for such a late title cannot draw a frame before that title passes the page's
 * pictures of it; one that decodes the title's pictures itself decodes the clip a second time, on
 * its own decoder, beside the titles' (on a disc of five clips the page's decoder of a PAL title
 * held about 10 MB at the run's peak and took 0.5 CPU-s).
 *
 * The page follows the titles that start with the run anyway, and the run lasts as long as the
 * longest of them: a late title that is over well before that (the jobs taken in their order, each
 * as soon as a slot is free, a job's work standing for its time) delays no frame the page could
 * otherwise have drawn by then, and the page waits for it. A late title that would end near the
 * run's end or after it is left to the page's own decoder, as it would hold the page back to the
 * end of the run, with all its frames still to draw.
 */
class PageTitleWaits
{
public:
    // A late title the page waits for is over by this share of the longest title's work, at most:
    // the page draws its frames after that title's pictures before the run ends.
    static constexpr double kLateEndShare = 0.8;

    // For each title, in the order the titles start (work: its work, in any unit that grows with
    // its time; jobsAtOnce: how many titles run at once), whether the page waits for it. The titles
    // that start with the run always; a late one as above.
    static std::vector<bool> titlesToWaitFor(const std::vector<double> &work, int jobsAtOnce);
};

} // namespace Discwright
