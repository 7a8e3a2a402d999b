#pragma once

// The one place the application starts background work. Each job runs on a thread of the
// runner's own, holds a cancel token and hands what it made to the main thread through that
// token, where it is dropped once the receiver is gone; nobody outside the runner owns, joins or
// detaches the job's thread. A closing window only cancels its jobs, so the main thread never
// waits for a worker; at exit the runner waits for what is left, up to the time a quit has.
//
// Threads: start, cancel and every token call from any thread (a job with a receiver is started
// on the main thread, where the receiver lives); finish and the destructor on the main thread.

#include <QPointer>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

class QObject;

namespace Discwright {

// A job's cancel flag and the way back to its receiver. Copies share one state; a default token is
// a fresh one, not cancelled.
class JobToken
{
public:
    JobToken();

    void cancel() const { m_state->cancelled.store(true); }
    bool isCancelled() const { return m_state->cancelled.load(); }
    // For readers that take a stop flag; valid while a copy of the token lives.
    const std::atomic<bool> *flag() const { return &m_state->cancelled; }

    // Runs work on the main thread on a later turn of its event loop, unless the receiver the job
    // was started with is gone by then (or there never was one). Cancelling does not drop it: a
    // job may have something to say about being stopped.
    void deliver(std::function<void()> work) const;
    // The receiver the job was started with while it lives, else null. Main thread only: a
    // delivery finds its receiver here.
    QObject *receiver() const;

private:
    friend class JobRunner;
    struct State
    {
        std::atomic<bool> cancelled{false};
        // Set and read on the main thread only; the worker never looks at it.
        QPointer<QObject> receiver;
        bool hasReceiver = false;
    };
    std::shared_ptr<State> m_state;
};

class JobRunner
{
public:
    // What a job gives back, run on the main thread as JobToken::deliver does; may be empty.
    using Delivery = std::function<void()>;
    using Work = std::function<Delivery(const JobToken &)>;
    // Why a job failed (it threw), run on the main thread as a delivery is.
    using Failure = std::function<void(const QString &why)>;

    // The seconds a quit gives the work still running.
    static constexpr std::chrono::milliseconds kExitLimit{10000};

    JobRunner() = default;
    // Cancels every job and waits for all of them, however long that takes.
    ~JobRunner();
    JobRunner(const JobRunner &) = delete;
    JobRunner &operator=(const JobRunner &) = delete;

    // The application's runner. It is never destroyed: a job still running when the process ends
    // after finish ends with it.
    static JobRunner &shared();

    // Runs work on a new thread of the runner and returns its token at once. Its delivery, or
    // failed with the reason when work throws, reaches receiver on the main thread while receiver
    // lives. A job without a receiver delivers nothing. receiver, when given, on the main thread.
    JobToken start(QObject *receiver, Work work, Failure failed = {});

    // Cancels every job that is running.
    void cancelAll();
    // Cancels every job and waits up to limit for them to end; true when none is left.
    bool finish(std::chrono::milliseconds limit = kExitLimit);
    // The jobs not yet ended.
    int activeCount() const;

private:
    struct Entry
    {
        std::thread thread;
        JobToken token;
        bool ended = false;
    };
    // Joins the threads whose job has ended; they are past their last act, so this does not wait.
    // Under m_lock.
    void reapEnded(std::list<Entry> &out);

    mutable std::mutex m_lock;
    std::condition_variable m_endedSignal;
    std::list<Entry> m_jobs;
};

} // namespace Discwright
