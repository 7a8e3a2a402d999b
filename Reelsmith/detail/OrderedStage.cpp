#include "Reelsmith/detail/OrderedStage.h"

#include <algorithm>
#include <cstring>
#include <pthread.h>
#include <utility>

namespace Reelsmith::detail {

OrderedStage::OrderedStage(int capacity, const char *suffix)
    : m_capacity(size_t(std::max(1, capacity)))
{
    m_thread = std::thread([this, suffix] { loop(suffix); });
}

OrderedStage::~OrderedStage()
{
    {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [this] { return m_jobs.empty() && !m_running; });
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void OrderedStage::submit(std::function<void()> job)
{
    {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [this] { return m_jobs.size() < m_capacity; });
        m_jobs.push_back(std::move(job));
    }
    m_changed.notify_all();
}

void OrderedStage::drain()
{
    std::unique_lock guard(m_lock);
    m_changed.wait(guard, [this] { return m_jobs.empty() && !m_running; });
}

void OrderedStage::loop(const char *suffix)
{
    // The name it inherited, cut to leave room for the suffix within the 15 characters a thread
    // name may have.
    char name[16] = {};
    if (suffix && pthread_getname_np(pthread_self(), name, sizeof name) == 0) {
        const size_t room = sizeof name - 1 - std::min(std::strlen(suffix), sizeof name - 1);
        name[std::min(std::strlen(name), room)] = '\0';
        std::strncat(name, suffix, sizeof name - 1 - std::strlen(name));
        pthread_setname_np(pthread_self(), name);
    }
    std::unique_lock guard(m_lock);
    for (;;) {
        m_changed.wait(guard, [this] { return m_stop || !m_jobs.empty(); });
        if (m_jobs.empty())
            return;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_running = true;
        guard.unlock();
        // Room for the next job at once: the owner may be waiting to hand it over.
        m_changed.notify_all();
        job();
        // The job's captures go before the owner hears it has run.
        job = nullptr;
        guard.lock();
        m_running = false;
        m_changed.notify_all();
    }
}

} // namespace Reelsmith::detail
