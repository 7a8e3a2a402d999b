/*
 * Runs each preview request under a generation number: request, requestInSteps and cancel raise
 * m_wanted, and a disc reaches m_done only through finish, which drops it unless its generation is
 * still the wanted one.
 */
#include "app/PreviewWindow/PreviewDiscMaker.h"

#include "platform/MainThread.h"

#include <utility>

PreviewDiscMaker::PreviewDiscMaker(QObject *parent)
    : QObject(parent)
    , m_stepTimer(new QTimer(this))
{
    // A zero-interval single-shot timer fires once control is back in the event loop, so each
    // further step waits one turn.
    m_stepTimer->setSingleShot(true);
    m_stepTimer->setInterval(0);
    connect(m_stepTimer, &QTimer::timeout, this, &PreviewDiscMaker::takeStep);
}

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
    m_steps = nullptr;
    m_stepTimer->stop();
    m_done = std::move(done);
    start(++m_wanted, std::move(work));
}

void PreviewDiscMaker::requestInSteps(Steps steps, Done done)
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!steps || !done)
        return;
    m_job.cancel();
    ++m_wanted;
    m_done = std::move(done);
    m_steps = std::move(steps);
    // The first step now: the copy begins with the project as it is when it is asked for.
    takeStep();
}

void PreviewDiscMaker::takeStep()
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!m_steps)
        return;
    const uint64_t generation = m_wanted;
    // The steps are out of m_steps while they run, so a request or cancel made from inside a step
    // is not overwritten; they go back only when the step asks for another turn.
    Steps steps = std::exchange(m_steps, nullptr);
    std::optional<Work> work = steps();
    // What the step told may have cancelled or asked again meanwhile.
    if (generation != m_wanted)
        return;
    if (!work) {
        m_steps = std::move(steps);
        m_stepTimer->start();
        return;
    }
    // An empty work means no disc: done runs at once with null and no job starts.
    if (!*work) {
        finish(generation, nullptr);
        return;
    }
    start(generation, std::move(*work));
}

void PreviewDiscMaker::start(uint64_t generation, Work work)
{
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
    m_steps = nullptr;
    m_stepTimer->stop();
    // Raising the generation makes a delivery already on its way fall through in finish, even when
    // m_job.cancel comes too late to stop the job.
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
            // The job holds the disc the caller gave up, and this reference is dropped on the
            // job's thread.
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
    // done is taken out before it runs, so isBusy answers false during the call and a request made
    // from inside done keeps its own done.
    Done done = std::exchange(m_done, nullptr);
    if (done)
        done(std::move(disc));
}
