#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

/**
 * The burner's own thread: every question put to a drive (a scan, taking and letting go of a drive,
 * what disc it holds, starting a burn and following it) runs here, one at a time, because a drive
 * may take seconds to answer and the main thread must never wait for that. Work runs in the order
 * it was posted; between two pieces a tick, when one is set, runs at its interval.
 *
 * post(), call() and the tick setters may be called from any thread. call() from the thread itself
 * runs the work at once, so the burner's own methods nest. The destructor runs what is still queued,
 * then joins; it must not run on this thread.
 */
class DVDBurnThread
{
public:
    DVDBurnThread();
    ~DVDBurnThread();
    DVDBurnThread(const DVDBurnThread &) = delete;
    DVDBurnThread &operator=(const DVDBurnThread &) = delete;

    void post(std::function<void()> work);
    bool isCurrent() const { return std::this_thread::get_id() == m_id; }

    // Runs work here and answers its result; the caller waits (another thread) or it runs at once
    // (this thread).
    template <class Function> auto call(Function function) -> decltype(function())
    {
        using Result = decltype(function());
        if (isCurrent())
            return function();
        auto task = std::make_shared<std::packaged_task<Result()>>(std::move(function));
        std::future<Result> answer = task->get_future();
        post([task] { (*task)(); });
        return answer.get();
    }

    // Runs tick every intervalMs from now on, replacing any tick set before; stopTicking ends it.
    void startTicking(std::function<void()> tick, int intervalMs);
    void stopTicking();

private:
    void run();

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    std::function<void()> m_tick;
    std::chrono::milliseconds m_tickInterval{0};
    std::chrono::steady_clock::time_point m_nextTick;
    bool m_stopping = false;
    std::thread::id m_id;
    // Last: it starts once everything it reads is in place.
    std::thread m_thread;
};
