#pragma once

// A thread of its own that runs the jobs handed to it one after another, in the order they came,
// with at most a fixed number waiting.
//
// A title's writer made every picture's output alone: it scaled the picture, ran the encoder's
// main slice, encoded the sound and wrote the packets, one step after the other, so that a title
// used little more than two cores whatever it was given, and the encoder waited on the scaling
// and the scaling on the encoder. Stages of this kind split that path: each step runs on a stage
// of its own while the step before it works on the next picture. A job that waits for another
// stage's result waits on that stage only, never on the one that hands jobs over, so stages
// handed jobs in one order cannot wait on each other in a circle.
//
// The bound keeps memory in hand: a stage that falls behind holds up the thread that feeds it
// rather than letting pictures pile up.
//
// submit() and drain() from one thread at a time (the owner's); the jobs run on the stage's
// thread, and whatever they write is the owner's to read once drain() has returned. The thread
// starts with the stage, is made by the owner and so carries its name, with a short suffix of its
// own, so that a per-thread CPU reading tells the stages apart.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Reelsmith::detail {

class OrderedStage
{
public:
    // capacity: jobs waiting at most (at least 1); suffix: a few characters added to the name.
    OrderedStage(int capacity, const char *suffix);
    // Runs every job already handed over, then ends the thread.
    ~OrderedStage();
    OrderedStage(const OrderedStage &) = delete;
    OrderedStage &operator=(const OrderedStage &) = delete;

    // Queues job after those before it; waits while capacity jobs wait already.
    void submit(std::function<void()> job);
    // Returns once every job handed over has run.
    void drain();

private:
    void loop(const char *suffix);

    const size_t m_capacity;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    bool m_running = false;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace Reelsmith::detail
