#pragma once

#include "Platterkit/model/DVDLibrary.h"

#include <QObject>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Makes the preview's discs on a thread of its own, one at a time. A disc is a copy of the project
// whose clips open again, a few ms each: for a project of a thousand titles, seconds that the
// window must not wait for. Each request's work runs on the thread and its disc reaches the
// request's done on the main thread, unless a later request or cancel() came first; a disc
// nobody waits for any more is let go on the thread, where its clips close.
//
// Main thread only. The destructor waits for the work that is running, if any.
class PreviewDiscMaker : public QObject
{
    Q_OBJECT
public:
    using Work = std::function<DVDLibraryRef()>;
    using Done = std::function<void(DVDLibraryRef)>;

    explicit PreviewDiscMaker(QObject *parent = nullptr);
    ~PreviewDiscMaker() override;

    // Drops any earlier request that has not ended and queues this one.
    void request(Work work, Done done);
    // Drops the request that has not ended, if any: its done never runs.
    void cancel();
    // A request whose done has not run yet.
    bool isBusy() const { return bool(m_done); }

private:
    void run();
    void finish(uint64_t generation, DVDLibraryRef disc);

    std::mutex m_lock;
    std::condition_variable m_wake;
    // Guarded by m_lock: the work waiting for the thread, and the generation it belongs to.
    std::optional<std::pair<uint64_t, Work>> m_pending;
    bool m_quit = false;
    // The generation whose disc is still wanted; written on the main thread under m_lock.
    uint64_t m_wanted = 0;
    // Main thread.
    Done m_done;
    std::thread m_thread;
};
