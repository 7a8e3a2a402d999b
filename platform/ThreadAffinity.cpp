/*
 * Keeps a record's owner in one atomic thread id, where the default id means free. Any thread
 * passes the check until bindToCurrentThread stores an id, and release stores the default back.
 */
#include "platform/ThreadAffinity.h"

namespace platform {

void ThreadAffinity::bindToCurrentThread()
{
    m_owner.store(std::this_thread::get_id(), std::memory_order_release);
}

void ThreadAffinity::release()
{
    m_owner.store(std::thread::id(), std::memory_order_release);
}

bool ThreadAffinity::allowsCurrentThread() const
{
    const std::thread::id owner = m_owner.load(std::memory_order_acquire);
    return owner == std::thread::id() || owner == std::this_thread::get_id();
}

bool ThreadAffinity::isBound() const
{
    return m_owner.load(std::memory_order_acquire) != std::thread::id();
}

} // namespace platform
