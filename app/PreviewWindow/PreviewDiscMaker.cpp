#include "app/PreviewWindow/PreviewDiscMaker.h"

#include "platform/MainThread.h"

#include <utility>

PreviewDiscMaker::PreviewDiscMaker(QObject *parent)
    : QObject(parent)
{}

PreviewDiscMaker::~PreviewDiscMaker()
{
    {
        std::lock_guard guard(m_lock);
        m_quit = true;
        m_pending.reset();
        ++m_wanted;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void PreviewDiscMaker::request(Work work, Done done)
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!work || !done)
        return;
    m_done = std::move(done);
    {
        std::lock_guard guard(m_lock);
        m_pending.emplace(++m_wanted, std::move(work));
    }
    // Started on the first request: a window that never previews keeps no thread.
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    m_wake.notify_all();
}

void PreviewDiscMaker::cancel()
{
    DW_ASSERT_MAIN_THREAD(return );
    m_done = nullptr;
    std::lock_guard guard(m_lock);
    m_pending.reset();
    ++m_wanted;
}

void PreviewDiscMaker::run()
{
    for (;;) {
        std::pair<uint64_t, Work> job;
        {
            std::unique_lock guard(m_lock);
            m_wake.wait(guard, [this] { return m_quit || m_pending; });
            if (m_quit)
                return;
            job = std::move(*m_pending);
            m_pending.reset();
        }
        DVDLibraryRef disc = job.second();
        job.second = nullptr;
        bool wanted = false;
        {
            std::lock_guard guard(m_lock);
            wanted = !m_quit && job.first == m_wanted;
        }
        if (!wanted) {
            disc.reset();
            continue;
        }
        platform::postToMainThread(this, [this, generation = job.first, disc]() mutable {
            finish(generation, std::move(disc));
        });
    }
}

void PreviewDiscMaker::finish(uint64_t generation, DVDLibraryRef disc)
{
    DW_ASSERT_MAIN_THREAD(return );
    {
        std::lock_guard guard(m_lock);
        // Cancelled or asked again while the disc was on its way.
        if (generation != m_wanted)
            return;
    }
    Done done = std::exchange(m_done, nullptr);
    if (done)
        done(std::move(disc));
}
