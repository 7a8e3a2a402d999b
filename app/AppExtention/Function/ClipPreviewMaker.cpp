#include "app/AppExtention/Function/ClipPreviewMaker.h"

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
        m_queued.remove(next.key);
        // A row scrolled away and deleted, or a clip whose project was closed, needs nothing.
        const MediaDataRef clip = next.clip.lock();
        if (!next.receiver || !clip)
            continue;
        m_running = true;
        m_job = Discwright::JobRunner::shared().start(
            this,
            [clip, next = std::move(next), this](
                const Discwright::JobToken &token) mutable -> Discwright::JobRunner::Delivery {
                if (!token.isCancelled())
                    clip->previewImage();
                return [this, next = std::move(next)]() mutable { finished(std::move(next)); };
            },
            [this](const QString &) {
                m_running = false;
                startNext();
            });
        return;
    }
}

void ClipPreviewMaker::finished(Request request)
{
    DW_ASSERT_MAIN_THREAD(return );
    m_running = false;
    if (request.receiver && request.made)
        request.made();
    startNext();
}
