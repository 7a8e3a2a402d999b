#pragma once

#include "Platterkit/model/DVDLibrary.h"
#include "app/AppExtention/Function/JobRunner.h"

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>

// Makes the preview's discs on the application's job runner. A disc is a copy of the project whose
// clips open again, a few ms each: for a project of a thousand titles, seconds that the window
// must not wait for. Each request's work runs as a job and its disc reaches the request's done on
// the main thread, unless a later request or cancel() came first; a disc nobody waits for any
// more is let go on the job's thread, where its clips close. A request's first half, the walk of
// the project on the main thread, may come in steps, one a turn of the event loop.
//
// Main thread only. The destructor cancels the running job and never waits for it.
class PreviewDiscMaker : public QObject
{
    Q_OBJECT
public:
    using Work = std::function<DVDLibraryRef()>;
    using Done = std::function<void(DVDLibraryRef)>;
    // A first half taken in steps on the main thread: each call does one and answers nothing
    // until the last, which answers the work (null: no disc).
    using Steps = std::function<std::optional<Work>()>;

    explicit PreviewDiscMaker(QObject *parent = nullptr);
    ~PreviewDiscMaker() override;

    // Drops any earlier request that has not ended and starts this one.
    void request(Work work, Done done);
    // request of the work that steps answer: the first step runs at once, the others one a turn
    // of the event loop, so that the window goes on being drawn between them. A null work's done
    // gets no disc.
    void requestInSteps(Steps steps, Done done);
    // Drops the request that has not ended, if any: its done never runs.
    void cancel();
    // A request whose done has not run yet.
    bool isBusy() const { return bool(m_done); }
    // Lets a disc that was played go on a job's thread, where its clips close: a copy of a
    // thousand titles would hold the window's thread for a second and more.
    static void letGo(DVDLibraryRef disc);

private:
    void start(uint64_t generation, Work work);
    void takeStep();
    void finish(uint64_t generation, DVDLibraryRef disc);

    // The generation whose disc is still wanted.
    uint64_t m_wanted = 0;
    Done m_done;
    Steps m_steps;
    QTimer *m_stepTimer = nullptr;
    Discwright::JobToken m_job;
};
