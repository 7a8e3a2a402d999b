#pragma once

// One job at a time on a thread of its own, beside the thread that hands the jobs over.
//
// A 4K clip's pictures are shrunk to the DVD frame on the thread that feeds its decoder: while
// that thread scales, the decoder's frame thread that has just handed its picture over gets no
// new packet and idles, about a fifth of the decoder's time for a 4K HEVC title on two frame
// threads. Scaled here, the picture shrinks while the feeding thread already waits for the next
// one. The thread starts with the first job and, being made by the thread that hands jobs over,
// carries its name.
//
// start() and wait() from one thread at a time (the owner's); the job runs on the side thread,
// and whatever it writes is the owner's to read once wait() has returned.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace Reelsmith::detail {

class SideJob
{
public:
    SideJob() = default;
    // Waits for the job in hand, then ends the thread.
    ~SideJob();
    SideJob(const SideJob &) = delete;
    SideJob &operator=(const SideJob &) = delete;

    // Runs job on the side thread once the job before it has run.
    void start(std::function<void()> job);
    // Returns once the job started last has run (at once when there is none).
    void wait();
    // Whether a job was started and not yet waited for.
    bool pending() const { return m_pending; }

private:
    void loop();

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::function<void()> m_job;
    bool m_busy = false;
    bool m_stop = false;
    // Owner only.
    bool m_pending = false;
    std::thread m_thread;
};

} // namespace Reelsmith::detail
