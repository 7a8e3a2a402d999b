/*
 * Runs one std::function at a time on a worker thread made at the first start. The owner sets
 * m_job and m_busy under m_lock; loop runs the job unlocked, then clears m_busy and notifies,
 * which wait() and the destructor block on.
 */
#include "Reelsmith/detail/SideJob.h"

#include <utility>

namespace Reelsmith::detail {

SideJob::~SideJob()
{
    if (!m_thread.joinable())
        return;
    {
        std::unique_lock guard(m_lock);
        // m_stop is set only once the job in hand has run, so no started job is dropped.
        m_changed.wait(guard, [this] { return !m_busy; });
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void SideJob::start(std::function<void()> job)
{
    // The previous job must finish first, or m_job would be replaced while m_busy is still set.
    wait();
    if (!m_thread.joinable())
        m_thread = std::thread([this] { loop(); });
    {
        std::lock_guard guard(m_lock);
        m_job = std::move(job);
        m_busy = true;
    }
    // Set outside the lock: only the owner reads it.
    m_pending = true;
    m_changed.notify_all();
}

void SideJob::wait()
{
    if (!m_pending)
        return;
    std::unique_lock guard(m_lock);
    m_changed.wait(guard, [this] { return !m_busy; });
    m_pending = false;
}

void SideJob::loop()
{
    std::unique_lock guard(m_lock);
    for (;;) {
        m_changed.wait(guard, [this] { return m_stop || m_busy; });
        if (m_busy) {
            std::function<void()> job = std::move(m_job);
            m_job = nullptr;
            guard.unlock();
            job();
            // The job's captures go before the owner hears it has run.
            job = nullptr;
            guard.lock();
            m_busy = false;
            m_changed.notify_all();
            continue;
        }
        return;
    }
}

} // namespace Reelsmith::detail
