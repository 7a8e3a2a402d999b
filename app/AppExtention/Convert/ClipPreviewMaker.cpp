#include "app/AppExtention/Convert/ClipPreviewMaker.h"

#include "platform/MainThread.h"

#include <utility>

ClipPreviewMaker::ClipPreviewMaker(QObject *parent)
    : QObject(parent)
{}

ClipPreviewMaker::~ClipPreviewMaker()
{
    m_job.cancel();
}

ClipPreviewMaker &ClipPreviewMaker::shared()
{
    // Never destroyed: its job may still be delivering when the program ends.
    static auto *maker = new ClipPreviewMaker;
    return *maker;
}

void ClipPreviewMaker::request(const MediaDataRef &clip, QObject *receiver, Made made)
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!clip || !receiver || !made)
        return;
    // The same row painted again before its answer came asks once.
    const QPair<const QObject *, const MediaData *> key{receiver, clip.get()};
    if (!m_queued.contains(key)) {
        m_queued.insert(key);
        m_queue.push_back(Request{clip, receiver, std::move(made), key});
    }
    startNext();
}

void ClipPreviewMaker::startNext()
{
    while (!m_running && !m_queue.empty()) {
        Request next = std::move(m_queue.front());
        m_queue.pop_front();
        // A row scrolled away and deleted, or a clip whose project was closed, needs nothing.
        const MediaDataRef clip = next.clip.lock();
        if (!next.receiver || !clip) {
            m_queued.remove(next.key);
            continue;
        }
        m_running = true;
        // The request stays on the main thread; the job has the clip alone.
        m_current = std::move(next);
        m_job = Discwright::JobRunner::shared().start(
            this,
            [clip, this](const Discwright::JobToken &token) -> Discwright::JobRunner::Delivery {
                if (!token.isCancelled())
                    clip->previewImage();
                return [this] { finished(); };
            },
            [this](const QString &) { finished(); });
        return;
    }
}

void ClipPreviewMaker::finished()
{
    DW_ASSERT_MAIN_THREAD(return );
    m_running = false;
    const Request request = std::exchange(m_current, Request{});
    // Until here a second request of the same receiver and clip waited on this one.
    m_queued.remove(request.key);
    if (request.receiver && request.made)
        request.made();
    startNext();
}
