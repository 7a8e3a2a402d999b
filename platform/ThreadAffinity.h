#pragma once

// The thread a record belongs to, for the records that are edited on one thread and copied, not
// shared, for work on another. A record starts free (whoever makes it fills it in, a loader or a
// production run on its own thread); the owner that takes it over binds it to its thread (the
// editing project binds what joins it to the main thread), and from then on a write from any
// other thread is the race it would be and fails DW_ASSERT_AFFINITY. A copy starts free again:
// it is someone else's.
//
// Threads: bind and release on the thread that takes over or lets go of the record; the checks
// on any thread (the owner is kept atomically).

#include "platform/Assert.h"

#include <atomic>
#include <thread>

namespace platform {

class ThreadAffinity
{
public:
    ThreadAffinity() = default;
    // A copy of a record is free, whatever its original's owner.
    ThreadAffinity(const ThreadAffinity &) {}
    ThreadAffinity &operator=(const ThreadAffinity &) { return *this; }

    // The record belongs to the calling thread from now on.
    void bindToCurrentThread();
    // The record is free again (its owner hands it on).
    void release();
    // True while the record is free or belongs to the calling thread.
    bool allowsCurrentThread() const;
    bool isBound() const;

private:
    std::atomic<std::thread::id> m_owner{};
};

} // namespace platform

// A soft assertion (see DW_ASSERT) that the caller may write the record whose ThreadAffinity is
// affinity. The optional argument is the recovery statement: DW_ASSERT_AFFINITY(m_affinity);
// the records give none, so that outside test runs the write is logged and still made, as it was
// before it was checked.
#define DW_ASSERT_AFFINITY(affinity, ...) DW_ASSERT((affinity).allowsCurrentThread(), __VA_ARGS__)
