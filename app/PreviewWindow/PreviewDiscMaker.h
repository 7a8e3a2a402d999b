#pragma once

#include "Platterkit/model/DVDLibrary.h"
#include "app/AppExtention/Function/JobRunner.h"

#include <QObject>
#include <cstdint>
#include <functional>

// Makes the preview's discs on the application's job runner. A disc is a copy of the project whose
// clips open again, a few ms each: for a project of a thousand titles, seconds that the window
// must not wait for. Each request's work runs as a job and its disc reaches the request's done on
// the main thread, unless a later request or cancel() came first; a disc nobody waits for any
// more is let go on the job's thread, where its clips close.
//
// Main thread only. The destructor cancels the running job and never waits for it.
class PreviewDiscMaker : public QObject
{
    Q_OBJECT
public:
    using Work = std::function<DVDLibraryRef()>;
    using Done = std::function<void(DVDLibraryRef)>;

    explicit PreviewDiscMaker(QObject *parent = nullptr);
    ~PreviewDiscMaker() override;

    // Drops any earlier request that has not ended and starts this one.
    void request(Work work, Done done);
    // Drops the request that has not ended, if any: its done never runs.
    void cancel();
    // A request whose done has not run yet.
    bool isBusy() const { return bool(m_done); }
    // Lets a disc that was played go on a job's thread, where its clips close: a copy of a
    // thousand titles would hold the window's thread for a second and more.
    static void letGo(DVDLibraryRef disc);

private:
    void finish(uint64_t generation, DVDLibraryRef disc);

    // The generation whose disc is still wanted.
    uint64_t m_wanted = 0;
    Done m_done;
    Discwright::JobToken m_job;
};
