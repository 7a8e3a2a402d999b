#include "app/production/JobThreads.h"

#include <algorithm>
#include <cmath>

namespace Discwright {

double
JobThreads::decodedPixels(double seconds, double rate, double discRate, double width, double height)
{
    if (seconds <= 0 || rate <= 0 || width <= 0 || height <= 0)
        return 0.0;
    const double shown = discRate > 0 ? std::min(rate, discRate) : rate;
    const double dropped = rate - shown;
    return seconds * (shown + kDroppedDecodedShare * dropped) * width * height;
}

double JobThreads::workOf(const Work &job)
{
    return std::max(job.decodedPixels, 0.0)
           + std::max(job.encodedPictures, 0.0) * kEncodedPictureWork;
}

std::vector<JobThreads::Choice>
JobThreads::choose(const std::vector<Work> &jobs, int jobsAtOnce, int cores)
{
    cores = std::max(1, cores);
    const int share = std::max(1, cores / std::max(1, jobsAtOnce));
    const int most = std::max(share, cores / 2);
    const int critical = std::max(most, cores / 2 + 1);
    double all = 0.0;
    for (const Work &job : jobs)
        all += workOf(job);
    std::vector<Choice> choices;
    choices.reserve(jobs.size());
    for (const Work &job : jobs) {
        const int byWork = all > 0 ? int(std::lround(cores * workOf(job) / all)) : 0;
        const int threads = std::clamp(byWork, share, most);
        choices.push_back(Choice{threads, threads});
    }
    // The last job: the one with the most work, when it has clearly more than the next. Among
    // alike jobs none is last for long, and the extra threads would only add pictures.
    size_t first = jobs.size();
    double firstWork = 0.0;
    double secondWork = 0.0;
    for (size_t i = 0; i < jobs.size(); ++i) {
        const double work = workOf(jobs[i]);
        if (work > firstWork) {
            secondWork = firstWork;
            firstWork = work;
            first = i;
        } else {
            secondWork = std::max(secondWork, work);
        }
    }
    if (first < jobs.size() && jobs.size() > 1 && firstWork > kLastJobMargin * secondWork
        && !jobs[first].largePictures && jobs[first].decodedPixels > 0) {
        choices[first].decode = critical;
        choices[first].encode = most;
        // The others end before it: their encoders, one slice context each, keep up with their
        // decoders and spare the encoder's buffer for the worst picture that a context of its own
        // per slice thread needs.
        for (size_t i = 0; i < choices.size(); ++i) {
            if (i != first)
                choices[i].encode = 1;
        }
    }
    // Titles beside one whose large pictures hold its decoder to few threads give way to it.
    const bool held = std::any_of(jobs.begin(), jobs.end(), [](const Work &job) {
        return job.largePictures && job.decodedPixels > 0;
    });
    for (size_t i = 0; held && i < jobs.size(); ++i)
        choices[i].yields = !jobs[i].largePictures && jobs[i].decodedPixels > 0;
    return choices;
}

} // namespace Discwright
