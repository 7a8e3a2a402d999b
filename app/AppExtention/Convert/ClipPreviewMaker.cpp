#include "app/AppExtention/Convert/ClipPreviewMaker.h"

#include "Reelsmith/movie/LMFFMovie.h"
#include "platform/MainThread.h"

#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// While a long queue is worked through, the memory its decodes freed goes back this often.
constexpr std::chrono::milliseconds kReturnMemoryEvery{1000};

// A still's decode frees its decoders, their pictures and its worker threads' blocks into the
// arenas of the threads that made them, spread over every arena there is; glibc keeps those pages.
// A thousand-title project's stills, made behind whatever the person did next, so held some 40 MB
// none of which was in use.
void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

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
    enqueue(Request{clip, receiver, std::move(made), {}, {receiver, clip.get()}});
}

void ClipPreviewMaker::requestPicture(const MediaDataRef &clip,
                                      QObject *receiver,
                                      Delivered delivered)
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!clip || !receiver || !delivered)
        return;
    enqueue(Request{clip, receiver, {}, std::move(delivered), {receiver, clip.get()}});
}

void ClipPreviewMaker::hold()
{
    DW_ASSERT_MAIN_THREAD(return );
    ++m_holds;
    m_heldFlag->store(true);
    const quint64 finished = m_running ? m_picturesMade - 1 : m_picturesMade;
    const bool returnedAfterLast = !m_running && m_memoryReturnedAfter == m_picturesMade;
    // The still being made is the last for a while: its freed memory goes back as a queue's
    // last does. Its decode stops too: a still of a high-definition clip holds some 12 MB of
    // decoder pictures and tables for a few hundred milliseconds more, all of it under the
    // peak of the window that holds the queue while that window opens.
    if (m_running && m_returnAfterCurrent) {
        m_returnAfterCurrent->store(true);
        m_memoryReturnedAfter = m_picturesMade;
    }
    if (m_running && m_stopCurrent)
        m_stopCurrent->store(true);
    // What the stills ended since the memory last went back freed stays with the arenas of
    // their threads, and the window that holds the queue is about to fill its own: behind a
    // thousand-title page that was some 10 MB, counted under the video editor's peak. It goes
    // back now, off the main thread, not only once the still being made ends.
    if (m_holds == 1 && finished > m_finishedAtHoldReturn && !returnedAfterLast) {
        m_finishedAtHoldReturn = finished;
        ++m_holdReturns;
        Discwright::JobRunner::shared().start(
            nullptr, [](const Discwright::JobToken &) -> Discwright::JobRunner::Delivery {
                returnFreedMemory();
                return {};
            });
    }
}

void ClipPreviewMaker::release()
{
    DW_ASSERT_MAIN_THREAD(return );
    DW_ASSERT(m_holds > 0, return );
    if (--m_holds == 0) {
        m_heldFlag->store(false);
        startNext();
        emit released();
    }
}

void ClipPreviewMaker::HoldSwitch::set(bool hold)
{
    if (hold == m_on)
        return;
    m_on = hold;
    if (hold)
        shared().hold();
    else
        shared().release();
}

void ClipPreviewMaker::enqueue(Request request)
{
    // The same row painted again before its answer came asks once.
    if (!m_queued.contains(request.key)) {
        m_queued.insert(request.key);
        m_queue.push_back(std::move(request));
    }
    startNext();
}

void ClipPreviewMaker::startNext()
{
    while (!m_running && m_holds == 0 && !m_queue.empty()) {
        Request next = std::move(m_queue.front());
        m_queue.pop_front();
        // A row scrolled away and deleted, or a clip whose project was closed, needs nothing.
        const MediaDataRef clip = next.clip.lock();
        if (!next.receiver || !clip) {
            m_queued.remove(next.key);
            continue;
        }
        m_running = true;
        ++m_picturesMade;
        // The request stays on the main thread; the job has the clip alone.
        m_current = std::move(next);
        const bool keep = !m_current.delivered;
        const quint64 generation = clip->previewGeneration();
        // After the last picture asked for, and now and then during a long queue.
        const auto now = std::chrono::steady_clock::now();
        const bool returnMemory = m_queue.empty() || now - m_lastReturn >= kReturnMemoryEvery;
        if (returnMemory) {
            m_lastReturn = now;
            m_memoryReturnedAfter = m_picturesMade;
        }
        auto returnAfter = std::make_shared<std::atomic<bool>>(false);
        m_returnAfterCurrent = returnAfter;
        auto stop = std::make_shared<std::atomic<bool>>(false);
        m_stopCurrent = stop;
        m_job = Discwright::JobRunner::shared().start(
            this,
            [clip, keep, generation, returnMemory, returnAfter, stop, this](
                const Discwright::JobToken &token) -> Discwright::JobRunner::Delivery {
                QImage picture;
                CompactThumbnail compact;
                if (!token.isCancelled())
                    picture = keep ? clip->previewImage(stop.get())
                                   : clip->previewImageNotKept(&compact, stop.get());
                // Only a still called off comes back without a picture.
                const bool stopped = picture.isNull() && stop->load();
                // The still's decoders go on the clip's own queue: the next still starts once
                // they are gone, so that one clip's decoders are open at a time, not one per
                // still made while the queues catch up.
                if (const auto engine = clip->ffmovie())
                    engine->flushOperation();
                if (returnMemory || returnAfter->load())
                    returnFreedMemory();
                // The compact thumbnail is the clip's from here on, and on the main thread: a
                // page painted meanwhile still waits for it, as a fresh paint of it would.
                const std::weak_ptr<MediaData> made = clip;
                return [this, picture, compact, generation, made, stopped] {
                    if (const MediaDataRef kept = made.lock(); kept && !stopped)
                        kept->keepCompactPreview(compact, generation);
                    finished(picture, stopped);
                };
            },
            [this](const QString &) { finished(QImage(), false); });
        return;
    }
}

void ClipPreviewMaker::finished(const QImage &picture, bool stopped)
{
    DW_ASSERT_MAIN_THREAD(return );
    m_running = false;
    m_returnAfterCurrent.reset();
    m_stopCurrent.reset();
    Request request = std::exchange(m_current, Request{});
    // Called off by a hold: made again from the start, before the others, once the last hold
    // is let go. Its receiver hears nothing until then, as a still still waiting.
    if (stopped) {
        ++m_stillsStopped;
        m_queue.push_front(std::move(request));
        startNext();
        return;
    }
    // Until here a second request of the same receiver and clip waited on this one.
    m_queued.remove(request.key);
    if (request.receiver && request.made)
        request.made();
    if (request.receiver && request.delivered && !picture.isNull())
        request.delivered(picture);
    startNext();
}
