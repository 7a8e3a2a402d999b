#pragma once

// Makes the video editor preview's pictures on a thread of its own, at the size they are shown,
// so that the main thread only draws them. Composing a large edited frame takes a good part of a
// frame's time; done on the main thread it delayed the player's next tick and the frame after
// it was never asked for.
//
// Threads: construct, request, latest and destroy on the main thread; the composing runs as one
// long job of the application's runner, which the composer's end stops without waiting for it. At most one picture is made at a time; a request made meanwhile waits,
// and a newer one replaces it (only the latest frame is worth showing). When a picture is ready,
// ready() runs on the main thread through the context's event queue; nothing runs once the
// composer is gone.

#include "Reelsmith/imaging/Image.h"
#include "app/AppExtention/Function/JobRunner.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class COMVEPreviewComposer
{
public:
    struct Picture
    {
        QImage image;
        // The serial of the request it answers; 0 before the first.
        quint64 serial = 0;
    };

    // ready runs on context's thread after each picture, while context and the composer live.
    COMVEPreviewComposer(QObject *context, std::function<void()> ready);
    // Drops a waiting request; a picture in making is finished by the job and thrown away.
    ~COMVEPreviewComposer();
    COMVEPreviewComposer(const COMVEPreviewComposer &) = delete;
    COMVEPreviewComposer &operator=(const COMVEPreviewComposer &) = delete;

    // Asks for the picture that edited() gives (whose extent is outputSize) drawn into shown
    // pixels, under serial. edited runs on the composer's thread: building the picture reads the
    // frame under its buffer's lock, which a picture in making holds, so the main thread must not.
    void request(std::function<Reelsmith::imaging::Image()> edited,
                 QSizeF outputSize,
                 QSize shown,
                 quint64 serial);
    // The last picture made.
    Picture latest() const;

    // The picture of edited, whose extent is outputSize, drawn into shown pixels; null when there
    // is nothing to draw. Any thread.
    static QImage compose(const Reelsmith::imaging::Image &edited, QSizeF outputSize, QSize shown);

private:
    struct Job
    {
        std::function<Reelsmith::imaging::Image()> edited;
        QSizeF outputSize;
        QSize shown;
        quint64 serial = 0;
    };
    // What the worker and the main thread share, kept alive by the posted notifications.
    struct Shared
    {
        std::mutex lock;
        std::condition_variable wake;
        std::optional<Job> waiting;
        bool stopping = false;
        Picture latest;
        // Main thread only: cleared when the composer goes.
        std::function<void()> ready;
    };
    static void run(const std::shared_ptr<Shared> &shared, const Discwright::JobToken &token);

    std::shared_ptr<Shared> m_shared;
    Discwright::JobToken m_job;
};
