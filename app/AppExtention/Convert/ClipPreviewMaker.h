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

#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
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
    // Requests not answered yet.
    int pendingCount() const { return int(m_queue.size()) + (m_running ? 1 : 0); }

private:
    struct Request
    {
        std::weak_ptr<MediaData> clip;
        QPointer<QObject> receiver;
        Made made;
        QPair<const QObject *, const MediaData *> key;
    };
    void startNext();
    void finished();

    std::deque<Request> m_queue;
    // What the queue holds, by receiver and clip: a page of a thousand elements asks at every
    // paint until its pictures are there.
    QSet<QPair<const QObject *, const MediaData *>> m_queued;
    bool m_running = false;
    Request m_current;
    Discwright::JobToken m_job;
};
