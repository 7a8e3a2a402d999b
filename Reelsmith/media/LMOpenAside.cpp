#include "Reelsmith/media/LMOpenAside.h"

#include "Reelsmith/detail/SideJob.h"

#include <atomic>

namespace {

// The innermost scope of this thread.
thread_local LMOpenAside *t_aside = nullptr;
std::atomic<int> g_runs{0};

} // namespace

LMOpenAside::LMOpenAside()
    : m_side(std::make_unique<Reelsmith::detail::SideJob>())
    , m_outer(t_aside)
{
    t_aside = this;
}

LMOpenAside::~LMOpenAside()
{
    t_aside = m_outer;
}

void LMOpenAside::run(const std::function<void()> &open)
{
    LMOpenAside *aside = t_aside;
    if (!aside) {
        open();
        return;
    }
    // The job holds a reference only: the wait below ends before open goes.
    aside->m_side->start([&open] { open(); });
    aside->m_side->wait();
    ++g_runs;
}

int LMOpenAside::runCount()
{
    return g_runs.load();
}
