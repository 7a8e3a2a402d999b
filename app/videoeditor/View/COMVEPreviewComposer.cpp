/*
 * Runs preview composition on one long job of the shared runner. request stores at most one
 * pending job in the shared state and wakes the worker, which composes outside the lock, stores
 * the result with its serial as latest and posts ready to the context's thread. The destructor's
 * stopping flag, cleared ready and cancel make the worker exit and any late notification do
 * nothing.
 */
#include "app/videoeditor/View/COMVEPreviewComposer.h"

#include "Reelsmith/imaging/Renderer.h"
#include "platform/MainThread.h"

COMVEPreviewComposer::COMVEPreviewComposer(QObject *context, std::function<void()> ready)
    : m_shared(std::make_shared<Shared>())
{
    DW_ASSERT_MAIN_THREAD();
    m_shared->ready = std::move(ready);
    // The job holds its own reference to Shared and returns an empty Delivery, since pictures are
    // announced through token.deliver instead.
    m_job = Discwright::JobRunner::shared().start(
        context, [shared = m_shared](const Discwright::JobToken &token) {
            run(shared, token);
            return Discwright::JobRunner::Delivery();
        });
}

COMVEPreviewComposer::~COMVEPreviewComposer()
{
    DW_ASSERT_MAIN_THREAD();
    {
        std::lock_guard guard(m_shared->lock);
        // Set under the lock so a worker between taking a job and storing its picture sees it and
        // drops the picture; the pending request goes with it.
        m_shared->stopping = true;
        m_shared->waiting.reset();
    }
    // Cleared on the main thread, where deliveries run, so a notification already posted finds
    // nothing to call.
    m_shared->ready = nullptr;
    m_job.cancel();
    m_shared->wake.notify_all();
}

QImage COMVEPreviewComposer::compose(const Reelsmith::imaging::Image &edited,
                                     QSizeF outputSize,
                                     QSize shown)
{
    if (edited.isNull() || shown.isEmpty() || outputSize.isEmpty())
        return {};
    // Example: output 1920x1080 shown at 960x540 scales by 0.5 on both axes, then renders the
    // 960x540 rectangle from the origin.
    const double sx = double(shown.width()) / outputSize.width();
    const double sy = double(shown.height()) / outputSize.height();
    return Reelsmith::imaging::renderToImage(edited.scaled(sx, sy),
                                             QRect(0, 0, shown.width(), shown.height()));
}

void COMVEPreviewComposer::request(std::function<Reelsmith::imaging::Image()> edited,
                                   QSizeF outputSize,
                                   QSize shown,
                                   quint64 serial)
{
    DW_ASSERT_MAIN_THREAD();
    {
        std::lock_guard guard(m_shared->lock);
        // Overwrites any request not yet taken, so only the newest frame is composed.
        m_shared->waiting = Job{std::move(edited), outputSize, shown, serial};
    }
    m_shared->wake.notify_one();
}

COMVEPreviewComposer::Picture COMVEPreviewComposer::latest() const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->latest;
}

void COMVEPreviewComposer::run(const std::shared_ptr<Shared> &shared,
                               const Discwright::JobToken &token)
{
    for (;;) {
        Job job;
        {
            std::unique_lock guard(shared->lock);
            // The runner's cancel at exit comes without a wake-up: looked at now and then.
            while (!shared->wake.wait_for(guard, std::chrono::milliseconds(100), [&] {
                return shared->stopping || shared->waiting || token.isCancelled();
            })) {
            }
            if (shared->stopping || token.isCancelled())
                return;
            job = std::move(*shared->waiting);
            shared->waiting.reset();
        }
        // An empty edited function yields a null picture.
        QImage image = job.edited ? compose(job.edited(), job.outputSize, job.shown) : QImage();
        // The frame is let go here, on this thread, not with the posted picture.
        job.edited = nullptr;
        {
            std::lock_guard guard(shared->lock);
            // Rechecked because the composer may have gone while composing; the picture is then
            // discarded.
            if (shared->stopping)
                return;
            shared->latest = Picture{std::move(image), job.serial};
        }
        // The delivery holds only a weak reference, so it does not keep Shared alive and does
        // nothing once Shared is freed.
        std::weak_ptr<Shared> weak = shared;
        token.deliver([weak] {
            const auto alive = weak.lock();
            if (alive && alive->ready)
                alive->ready();
        });
    }
}
