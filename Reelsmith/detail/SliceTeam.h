#pragma once

// The threads that run an encoder's slices, in place of FFmpeg's own slice pool.
//
// The MPEG-2 encoder splits each picture into one job per slice context, twice a picture (motion
// search, then coding), and waits for all of them. FFmpeg's pool puts its threads to sleep after
// every batch, so each batch pays for waking them: on a busy machine (titles encoded beside their
// decoders) the wake-ups cost more than the jobs, and the encoder, the last step of every title,
// waited on its pool most of the time. A team keeps its threads awake for a short while after a
// batch, yielding their cores to any thread that waits for one, so that the next batch, a fraction
// of a millisecond later, finds them running. They stay awake only while the batches come that
// quickly: an encoder waiting for its pictures lets them sleep between pictures.
//
// The jobs of a batch are independent (the encoder merges their results itself after the batch),
// so which thread runs a job changes nothing in the output: an encoder served by a team writes the
// bytes FFmpeg's own pool writes for the same thread count.
//
// attach() on the thread that opened the context, before its first frame; the context's own
// thread (the one that calls the encoder) then runs every batch with the team's threads. detach()
// (or the destructor) before the context is freed.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

struct AVCodecContext;

namespace Reelsmith::detail {

class SliceTeam
{
public:
    SliceTeam() = default;
    ~SliceTeam();
    SliceTeam(const SliceTeam &) = delete;
    SliceTeam &operator=(const SliceTeam &) = delete;

    // Takes over the slice jobs of an opened context that runs FFmpeg's slice threads; false (and
    // the context left as it is) for one that does not.
    bool attach(AVCodecContext *context);
    void detach();

    // Threads of the team besides the context's own; 0 when not attached.
    int helpers() const { return int(m_threads.size()); }

private:
    using Job = int (*)(AVCodecContext *, void *);
    using Job2 = int (*)(AVCodecContext *, void *, int, int);

    static int execute(AVCodecContext *c, Job job, void *arg, int *ret, int count, int size);
    static int execute2(AVCodecContext *c, Job2 job, void *arg, int *ret, int count);
    int run(Job job, Job2 job2, void *arg, int *ret, int count, int size);
    // seen: the batch number when the team was attached.
    void helperLoop(int thread, uint32_t seen);
    // Claims and runs jobs of the current batch until none is left; thread is the runner's index.
    void runJobs(int thread);
    void waitForBatch(uint32_t seen);

    AVCodecContext *m_context = nullptr;
    // FFmpeg's own, put back by detach().
    int (*m_ownExecute)(AVCodecContext *, Job, void *, int *, int, int) = nullptr;
    int (*m_ownExecute2)(AVCodecContext *, Job2, void *, int *, int) = nullptr;
    std::vector<std::thread> m_threads;

    // The batch: written by the context's thread before it publishes a new batch in m_claim, read
    // by whoever claims one of its jobs.
    Job m_job = nullptr;
    Job2 m_job2 = nullptr;
    char *m_arg = nullptr;
    int *m_ret = nullptr;
    int m_size = 0;

    // Batch number (high 32 bits), job count (next 16) and next job (low 16): one word, so that a
    // claim is of one batch's job or of none.
    std::atomic<uint64_t> m_claim{0};
    // Bumped with every new batch and at the end; sleeping helpers wait on it.
    std::atomic<uint32_t> m_batch{0};
    std::atomic<int> m_done{0};
    std::atomic<bool> m_stop{false};
    // The pauses, in microseconds, before the last even and the last odd batch, measured by the
    // context's thread; helpers stay awake only for a batch expected soon.
    std::atomic<int64_t> m_pauseBefore[2] = {0, 0};
    std::chrono::steady_clock::time_point m_lastEnd;
};

} // namespace Reelsmith::detail
