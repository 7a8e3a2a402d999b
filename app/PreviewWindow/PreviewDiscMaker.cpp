#include "app/PreviewWindow/PreviewDiscMaker.h"

#include "platform/MainThread.h"

#include <utility>

PreviewDiscMaker::PreviewDiscMaker(QObject *parent)
    : QObject(parent)
{}

PreviewDiscMaker::~PreviewDiscMaker()
{
    m_job.cancel();
}

void PreviewDiscMaker::request(Work work, Done done)
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!work || !done)
        return;
    m_job.cancel();
    m_done = std::move(done);
    const uint64_t generation = ++m_wanted;
    m_job = Discwright::JobRunner::shared().start(
        this,
        [this, generation, work = std::move(work)](
            const Discwright::JobToken &token) -> Discwright::JobRunner::Delivery {
            DVDLibraryRef disc = work();
            // Superseded or closed meanwhile: the copy's clips close here, not on the window's
            // thread.
            if (token.isCancelled()) {
                disc.reset();
                return {};
            }
            return [this, generation, disc]() mutable { finish(generation, std::move(disc)); };
        });
}

void PreviewDiscMaker::cancel()
{
    DW_ASSERT_MAIN_THREAD(return );
    m_done = nullptr;
    ++m_wanted;
    m_job.cancel();
}

void PreviewDiscMaker::letGo(DVDLibraryRef disc)
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!disc)
        return;
    Discwright::JobRunner::shared().start(
        nullptr,
        [disc = std::move(disc)](
            const Discwright::JobToken &) mutable -> Discwright::JobRunner::Delivery {
            disc.reset();
            return {};
        });
}

void PreviewDiscMaker::finish(uint64_t generation, DVDLibraryRef disc)
{
    DW_ASSERT_MAIN_THREAD(return );
    // Cancelled or asked again while the disc was on its way.
    if (generation != m_wanted)
        return;
    Done done = std::exchange(m_done, nullptr);
    if (done)
        done(std::move(disc));
}
