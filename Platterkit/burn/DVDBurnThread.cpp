/*
 * Runs posted work and an optional periodic tick on one worker thread. post and startTicking
 * change shared state under m_lock and then notify m_wake. run() empties the queue before it looks
 * at the stop flag or the tick, so posted work always comes before a due tick.
 */
#include "Platterkit/burn/DVDBurnThread.h"

DVDBurnThread::DVDBurnThread()
    : m_thread([this] { run(); })
{
    // The id is taken here, not by the thread, so that isCurrent() answers right from the start.
    m_id = m_thread.get_id();
}

DVDBurnThread::~DVDBurnThread()
{
    {
        std::lock_guard lock(m_lock);
        // The flag is set under the lock so run() cannot miss it between its check and its wait.
        // run() returns only once the queue is empty, so join waits for every piece of work posted
        // before destruction.
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void DVDBurnThread::post(std::function<void()> work)
{
    {
        std::lock_guard lock(m_lock);
        m_queue.push_back(std::move(work));
    }
    m_wake.notify_all();
}

void DVDBurnThread::startTicking(std::function<void()> tick, int intervalMs)
{
    {
        std::lock_guard lock(m_lock);
        m_tick = std::move(tick);
        m_tickInterval = std::chrono::milliseconds(intervalMs);
        // The first tick comes one full interval after this call, not at once.
        m_nextTick = std::chrono::steady_clock::now() + m_tickInterval;
    }
    m_wake.notify_all();
}

void DVDBurnThread::stopTicking()
{
    std::lock_guard lock(m_lock);
    // No notify is needed here: a run() waiting for the old deadline wakes, finds no tick, and
    // then waits with no deadline.
    m_tick = nullptr;
}

void DVDBurnThread::run()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        if (!m_queue.empty()) {
            std::function<void()> work = std::move(m_queue.front());
            m_queue.pop_front();
            // The lock is released while work runs, so other threads can keep posting; work posted
            // meanwhile is appended and runs later.
            lock.unlock();
            work();
            // Whatever the work held (a burn object, say) goes here, on this thread, too.
            work = nullptr;
            lock.lock();
            continue;
        }
        if (m_stopping)
            return;
        if (m_tick && std::chrono::steady_clock::now() >= m_nextTick) {
            // The tick is copied, so a stopTicking or startTicking during the tick does not
            // destroy the function that is running.
            std::function<void()> tick = m_tick;
            // The next deadline counts from now, so a late tick causes no catch-up burst: with a
            // 500 ms interval, a tick due at 1000 that runs at 1200 is next due at 1700.
            m_nextTick = std::chrono::steady_clock::now() + m_tickInterval;
            lock.unlock();
            tick();
            tick = nullptr;
            lock.lock();
            continue;
        }
        // A wakeup from post, a new tick or a spurious wake loops back and checks everything
        // again.
        if (m_tick)
            m_wake.wait_until(lock, m_nextTick);
        else
            m_wake.wait(lock);
    }
}
