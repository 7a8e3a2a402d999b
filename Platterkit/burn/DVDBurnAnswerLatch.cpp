/*
 * Implements the latch with one mutex guarding the held flag, the delay and the waiting count;
 * pass counts itself as waiting until the latch opens and its delay has passed.
 */
#include "Platterkit/burn/DVDBurnAnswerLatch.h"

#include <chrono>
#include <thread>

void DVDBurnAnswerLatch::hold()
{
    std::lock_guard lock(m_lock);
    m_held = true;
}

void DVDBurnAnswerLatch::release()
{
    {
        std::lock_guard lock(m_lock);
        m_held = false;
    }
    m_opened.notify_all();
}

void DVDBurnAnswerLatch::setDelayMs(int ms)
{
    std::lock_guard lock(m_lock);
    m_delayMs = ms;
}

int DVDBurnAnswerLatch::waiting() const
{
    std::lock_guard lock(m_lock);
    return m_waiting;
}

void DVDBurnAnswerLatch::pass() const
{
    int delay = 0;
    {
        std::unique_lock lock(m_lock);
        ++m_waiting;
        m_opened.wait(lock, [this] { return !m_held; });
        delay = m_delayMs;
    }
    // The delay is slept outside the lock, so hold, release and waiting still answer meanwhile.
    if (delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    std::lock_guard lock(m_lock);
    --m_waiting;
}
