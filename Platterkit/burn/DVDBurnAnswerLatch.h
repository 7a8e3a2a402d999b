#pragma once

#include <condition_variable>
#include <mutex>

/**
 * Holds a pseudo-drive's answers the way a real drive holds them: while the latch is held, every
 * scan that lists the drive, every taking of it and every question about its disc waits; with a
 * delay set, each of them takes that long. A real drive answers in seconds, an image file at once;
 * this is how the burner is tried with a slow drive. Any thread.
 */
class DVDBurnAnswerLatch
{
public:
    void hold();
    void release();
    // How long each answer takes once the latch is open.
    void setDelayMs(int ms);
    // How many answers wait at the latch now.
    int waiting() const;

    // Called by the drive before it answers: waits while held, then the delay.
    void pass() const;

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_opened;
    bool m_held = false;
    int m_delayMs = 0;
    mutable int m_waiting = 0;
};
