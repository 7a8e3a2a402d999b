#include "Reelsmith/detail/SliceTeam.h"

#include <cstddef>
#include <cstring>
#include <emmintrin.h>
#include <pthread.h>
#include <sched.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace Reelsmith::detail {

namespace {

using Clock = std::chrono::steady_clock;

// How long a thread stays awake for the next batch. Between the two batches of a picture the
// encoder takes some tens of microseconds, between pictures of an encoder that is kept busy about a
// hundred; a longer pause (the next picture not made yet) is better slept through.
constexpr std::chrono::microseconds kSpinTime{200};

constexpr uint64_t kNextMask = 0xffff;

int countOf(uint64_t claim)
{
    return int((claim >> 16) & 0xffff);
}

int nextOf(uint64_t claim)
{
    return int(claim & kNextMask);
}

// Spins until value differs from seen or the spin time passes, yielding the core now and then; the
// value last read.
template <typename T> T spinWhileEqual(const std::atomic<T> &value, T seen)
{
    const auto until = Clock::now() + kSpinTime;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            const T now = value.load(std::memory_order_acquire);
            if (now != seen)
                return now;
            _mm_pause();
        }
        // A thread with work waiting for this core gets it; on an idle core this returns at once.
        sched_yield();
        if (Clock::now() >= until)
            return value.load(std::memory_order_acquire);
    }
}

} // namespace

SliceTeam::~SliceTeam()
{
    detach();
}

bool SliceTeam::attach(AVCodecContext *context)
{
    if (m_context || !context || !(context->active_thread_type & FF_THREAD_SLICE)
        || context->thread_count < 2 || context->thread_count > int(kNextMask) || context->opaque)
        return false;
    m_context = context;
    m_stop.store(false);
    m_threads.reserve(size_t(context->thread_count - 1));
    // Read here, not by the helpers: one that starts late must still see a batch (or the stop of
    // a team detached at once) published before it ran.
    const uint32_t before = m_batch.load(std::memory_order_relaxed);
    for (int i = 1; i < context->thread_count; ++i)
        m_threads.emplace_back([this, i, before] { helperLoop(i, before); });
    m_ownExecute = context->execute;
    m_ownExecute2 = context->execute2;
    context->opaque = this;
    context->execute = &SliceTeam::execute;
    context->execute2 = &SliceTeam::execute2;
    return true;
}

void SliceTeam::detach()
{
    if (!m_context)
        return;
    m_stop.store(true, std::memory_order_release);
    m_batch.fetch_add(1, std::memory_order_release);
    m_batch.notify_all();
    for (auto &thread : m_threads)
        thread.join();
    m_threads.clear();
    // The context goes back to FFmpeg's own pool, which it still holds.
    m_context->opaque = nullptr;
    m_context->execute = m_ownExecute;
    m_context->execute2 = m_ownExecute2;
    m_context = nullptr;
}

int SliceTeam::execute(AVCodecContext *c, Job job, void *arg, int *ret, int count, int size)
{
    return static_cast<SliceTeam *>(c->opaque)->run(job, nullptr, arg, ret, count, size);
}

int SliceTeam::execute2(AVCodecContext *c, Job2 job, void *arg, int *ret, int count)
{
    return static_cast<SliceTeam *>(c->opaque)->run(nullptr, job, arg, ret, count, 0);
}

int SliceTeam::run(Job job, Job2 job2, void *arg, int *ret, int count, int size)
{
    if (count <= 0)
        return 0;
    if (count > int(kNextMask)) {
        // More jobs than a claim counts (no encoder asks for that many): one after another here.
        for (int i = 0; i < count; ++i) {
            const int result = job2
                                   ? job2(m_context, arg, i, 0)
                                   : job(m_context, static_cast<char *>(arg) + ptrdiff_t(i) * size);
            if (ret)
                ret[i] = result;
        }
        return 0;
    }
    m_job = job;
    m_job2 = job2;
    m_arg = static_cast<char *>(arg);
    m_ret = ret;
    m_size = size;
    m_done.store(0, std::memory_order_relaxed);
    // Only this thread and detach() move the batch on.
    const uint32_t batch = m_batch.load(std::memory_order_relaxed) + 1;
    m_claim.store((uint64_t(batch) << 32) | (uint64_t(count) << 16), std::memory_order_release);
    const auto pause
        = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - m_lastEnd);
    m_pauseBefore[batch & 1].store(pause.count(), std::memory_order_relaxed);
    m_batch.store(batch, std::memory_order_release);
    m_batch.notify_all();
    runJobs(0);
    int done = m_done.load(std::memory_order_acquire);
    while (done != count) {
        done = spinWhileEqual(m_done, done);
        if (done == count)
            break;
        m_done.wait(done, std::memory_order_acquire);
        done = m_done.load(std::memory_order_acquire);
    }
    m_lastEnd = Clock::now();
    return 0;
}

void SliceTeam::runJobs(int thread)
{
    uint64_t claim = m_claim.load(std::memory_order_acquire);
    for (;;) {
        const int count = countOf(claim);
        if (nextOf(claim) >= count)
            return;
        if (!m_claim.compare_exchange_weak(
                claim, claim + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            continue;
        const int index = nextOf(claim);
        const int result = m_job2 ? m_job2(m_context, m_arg, index, thread)
                                  : m_job(m_context, m_arg + ptrdiff_t(index) * m_size);
        if (m_ret)
            m_ret[index] = result;
        if (m_done.fetch_add(1, std::memory_order_acq_rel) + 1 == count)
            m_done.notify_one();
        claim = m_claim.load(std::memory_order_acquire);
    }
}

void SliceTeam::helperLoop(int thread, uint32_t seen)
{
    // The name it inherited (the job's) with " enc", so that a per-thread CPU reading tells the
    // encoder's slices apart from the decoders' threads of the same job.
    char name[16] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) == 0) {
        name[11] = '\0';
        std::strcat(name, " enc");
        pthread_setname_np(pthread_self(), name);
    }
    for (;;) {
        // The pause before the next batch is taken to be the one before the batch after the
        // last: a picture's two batches follow each other at once, the next picture may not.
        const bool spin
            = m_pauseBefore[(seen + 1) & 1].load(std::memory_order_relaxed) < kSpinTime.count();
        uint32_t batch
            = spin ? spinWhileEqual(m_batch, seen) : m_batch.load(std::memory_order_acquire);
        if (batch == seen) {
            m_batch.wait(seen, std::memory_order_acquire);
            continue;
        }
        seen = batch;
        if (m_stop.load(std::memory_order_acquire))
            return;
        runJobs(thread);
    }
}

} // namespace Reelsmith::detail
