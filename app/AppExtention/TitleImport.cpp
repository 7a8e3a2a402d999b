#include "app/AppExtention/TitleImport.h"

#include "Reelsmith/LMFunctions.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "platform/MainThread.h"

#include <algorithm>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The import's threads (and the decoder threads they start, which inherit it) give way to the
// main thread, so that the window stays smooth while a large batch is read.
void yieldToTheWindow()
{
    ::setpriority(PRIO_PROCESS, id_t(::gettid()), 10);
}

} // namespace

TitleImport::TitleImport(QObject *parent)
    : QObject(parent)
{}

TitleImport::~TitleImport()
{
    m_job.cancel();
}

MediaDataRef TitleImport::createMediaWithPath(const QString &path)
{
    auto media = MediaData::mediaDataWithPath(path);
    if (!media || !media->movie() || !media->movie()->hasVideo() || !media->ffmovie())
        return nullptr;
    const double seconds = double(media->ffmovie()->duration()) / double(lm_default_time_base());
    return seconds < kMinimumSeconds ? nullptr : media;
}

DVDTitleDataRef TitleImport::createNewTitleByPath(const QString &path)
{
    auto media = createMediaWithPath(path);
    if (!media)
        return nullptr;
    auto title = std::make_shared<DVDTitleData>();
    title->setIsExpand(false);
    title->setName(media->name());
    title->setMediaArray({media});
    media->setSuperData(title);
    return title;
}

int TitleImport::jobCount()
{
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

bool TitleImport::start(const QStringList &paths, Progress progress, Done done)
{
    DW_ASSERT_MAIN_THREAD(return false);
    if (m_running)
        return false;
    m_running = true;
    // The last import's job counted its last file before its result came back.
    m_rate->store(0.0f);
    // Run on the main thread only, and only while this import lives (its delivery's receiver).
    auto finish = [this, done = std::move(done)](const QList<DVDTitleDataRef> &titles,
                                                 const QStringList &refused,
                                                 bool cancelled) {
        m_running = false;
        if (done)
            done(titles, refused, cancelled);
    };
    auto work = [paths, rate = m_rate, progress = std::move(progress), finish = std::move(finish)](
                    const Discwright::JobToken &job) -> Discwright::JobRunner::Delivery {
        const int total = int(paths.size());
        // Each file is opened and its still taken on one of a few threads at once; the results
        // keep the order of the paths whatever order the files finish in.
        std::vector<DVDTitleDataRef> made(static_cast<size_t>(total));
        std::vector<char> read(static_cast<size_t>(total), 0);
        std::atomic<int> next{0};
        std::mutex counting;
        int finished = 0;
        const auto work = [&] {
            yieldToTheWindow();
            for (int i = next++; i < total && !job.isCancelled(); i = next++) {
                made[size_t(i)] = createNewTitleByPath(paths[i]);
                read[size_t(i)] = 1;
                // Counted and posted together, so that the counter only ever goes up.
                std::lock_guard guard(counting);
                ++finished;
                rate->store(float(finished) / float(total));
                if (progress)
                    job.deliver([progress, finished, total] { progress(finished, total); });
            }
        };
        // The files are read by helper threads of this job's own, not by jobs of their own: they
        // share the job's counters on its stack and end before it does.
        std::vector<std::thread> helpers;
        for (int j = 1; j < std::min(jobCount(), total); ++j)
            helpers.emplace_back(work);
        work();
        for (std::thread &helper : helpers)
            helper.join();
            // Each file's demuxers, decoders and frames came and went on the reading threads' own
            // heaps; what those heaps kept free would otherwise stay with the process for good, several
            // times what the titles themselves hold.
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
        QList<DVDTitleDataRef> titles;
        QStringList refused;
        for (int i = 0; i < total; ++i) {
            if (!read[size_t(i)])
                continue;
            if (made[size_t(i)])
                titles.append(made[size_t(i)]);
            else
                refused.append(paths[i]);
        }
        const bool cancelled = job.isCancelled();
        return [finish, titles, refused, cancelled] { finish(titles, refused, cancelled); };
    };
    m_job = Discwright::JobRunner::shared().start(this, std::move(work));
    return true;
}
