#pragma once

// The last resort of a quit that a termination signal asked for: a thread of its own that ends the
// process with _exit(128 + the signal's number) once quitDeadlineMs have passed since the first
// signal, or at once at a second one. The quit itself (unsaved edits kept, windows answered) runs
// on the main thread as before; this only makes sure that no wait of that thread (a read that
// never returns, a queue that never drains) outlives it. Nothing is cleaned up on the way out:
// whatever is left is what a kill would leave, and the next start clears it.
//
// The signal handler tells it through signalArrived, which does what a handler may (an atomic
// load and a write to a pipe). One instance at a time for the process; made and destroyed on the
// main thread; signalArrived from any thread or a signal handler.

#include <functional>
#include <thread>

class QuitWatchdog
{
public:
    // How the process ends; _exit unless a test gives another. Called on the watchdog's thread,
    // which ends after it returns.
    using Exit = std::function<void(int exitCode)>;

    // Starts the thread; isRunning() says whether that worked (another instance alive, no pipe).
    explicit QuitWatchdog(int deadlineMs, Exit exit = nullptr);
    // Stops the thread without ending the process.
    ~QuitWatchdog();
    QuitWatchdog(const QuitWatchdog &) = delete;
    QuitWatchdog &operator=(const QuitWatchdog &) = delete;

    bool isRunning() const { return m_thread.joinable(); }

    // A termination signal came. Async-signal-safe; nothing happens without a live instance.
    static void signalArrived(int signalNumber);

private:
    void watch();

    int m_deadlineMs;
    Exit m_exit;
    int m_readEnd = -1;
    int m_writeEnd = -1;
    std::thread m_thread;
};
