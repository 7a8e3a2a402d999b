#pragma once

// Makes the thumbnails that clips read from a project left for later (MediaData::previewImage),
// one clip at a time, on a job of the application's runner, in the order they were asked for. A
// row of the title list asks when it is painted, so a project of a thousand titles decodes the
// few pictures its list shows, not a thousand before its window opens.
//
// Main thread only. A request whose receiver is gone by the time its thumbnail is made is not
// answered; a clip asked for twice is made once and answers both.

#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/Function/JobRunner.h"

#include <QImage>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>

class ClipPreviewMaker : public QObject
{
    Q_OBJECT
public:
    using Made = std::function<void()>;

    explicit ClipPreviewMaker(QObject *parent = nullptr);
    ~ClipPreviewMaker() override;

    // The application's maker.
    static ClipPreviewMaker &shared();

    // made runs on the main thread once clip's thumbnail is made, while receiver lives. A clip
    // whose thumbnail is already made answers on a later turn of the event loop all the same.
    void request(const MediaDataRef &clip, QObject *receiver, Made made);
    // As request, but the clip keeps a thumbnail made for this only compact, from the delivery on
    // (MediaData::keepCompactPreview): delivered has it whole, on the main thread, to keep a copy
    // at the size it is drawn (MediaData::previewImageNotKept).
    using Delivered = std::function<void(const QImage &)>;
    void requestPicture(const MediaDataRef &clip, QObject *receiver, Delivered delivered);
    // While held, no still starts: a window in front of the views that asked (the video editor)
    // has the machine to itself, and the requests wait where they are. A still being made when the
    // hold comes is called off at its next packet, gives its decoders and the memory its decode
    // freed back, and goes first again when the last hold is let go (a still whose picture came
    // before the hold is answered as usual). Each hold is let go once.
    void hold();
    void release();
    bool isHeld() const { return m_holds > 0; }
    // Set while held, for other work behind the window that runs off the main thread and gives
    // way as these stills do (it reads the flag between its steps). Any thread may read it.
    std::shared_ptr<const std::atomic<bool>> heldFlag() const { return m_heldFlag; }
    // One window's hold on the shared maker, on while it is set: set twice it holds once, and it
    // lets go when cleared or destroyed. Main thread only.
    class HoldSwitch
    {
    public:
        HoldSwitch() = default;
        ~HoldSwitch() { set(false); }
        HoldSwitch(const HoldSwitch &) = delete;
        HoldSwitch &operator=(const HoldSwitch &) = delete;
        void set(bool hold);

    private:
        bool m_on = false;
    };
    // A still is being made on the job.
    bool isMaking() const { return m_running; }
    // Requests not answered yet.
    int pendingCount() const { return int(m_queue.size()) + (m_running ? 1 : 0); }
    // Requests that reached a clip's thumbnail on the job, since the maker was made; a still
    // called off by a hold counts again when it starts again.
    quint64 picturesMade() const { return m_picturesMade; }
    // Stills called off by a hold before their picture came, since the maker was made.
    int stillsStopped() const { return m_stillsStopped; }
    // How many pictures had been made when the jobs last gave the memory freed back to the
    // system: once the queue drains, after its last picture.
    quint64 memoryReturnedAfter() const { return m_memoryReturnedAfter; }
    // Holds that gave back at once the memory freed by the stills ended before them: a first
    // hold, when a still ended since the last such hold and the queue's own last return.
    int holdReturns() const { return m_holdReturns; }

signals:
    // The last hold was let go.
    void released();

private:
    struct Request
    {
        std::weak_ptr<MediaData> clip;
        QPointer<QObject> receiver;
        Made made;
        Delivered delivered;
        QPair<const QObject *, const MediaData *> key;
    };
    void enqueue(Request request);
    void startNext();
    void finished(const QImage &picture, bool stopped);

    std::deque<Request> m_queue;
    // What the queue holds, by receiver and clip: a page of a thousand elements asks at every
    // paint until its pictures are there.
    QSet<QPair<const QObject *, const MediaData *>> m_queued;
    bool m_running = false;
    Request m_current;
    Discwright::JobToken m_job;
    quint64 m_picturesMade = 0;
    quint64 m_memoryReturnedAfter = 0;
    int m_holds = 0;
    std::shared_ptr<std::atomic<bool>> m_heldFlag = std::make_shared<std::atomic<bool>>(false);
    quint64 m_finishedAtHoldReturn = 0;
    int m_holdReturns = 0;
    int m_stillsStopped = 0;
    // Read by the job at its end: a hold came meanwhile, and nothing may follow it for a while.
    std::shared_ptr<std::atomic<bool>> m_returnAfterCurrent;
    // Read by the still's decode between packets: a hold came, the still is called off.
    std::shared_ptr<std::atomic<bool>> m_stopCurrent;
    std::chrono::steady_clock::time_point m_lastReturn;
};
