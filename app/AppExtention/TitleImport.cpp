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
    m_cancelled = true;
    if (m_worker.joinable())
        m_worker.join();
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
    if (m_worker.joinable())
        m_worker.join();
    m_running = true;
    m_cancelled = false;
    m_rate = 0;
    m_worker = std::thread([this, paths, progress = std::move(progress), done = std::move(done)] {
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
            for (int i = next++; i < total && !m_cancelled; i = next++) {
                made[size_t(i)] = createNewTitleByPath(paths[i]);
                read[size_t(i)] = 1;
                // Counted and posted together, so that the counter only ever goes up.
                std::lock_guard guard(counting);
                ++finished;
                m_rate = float(finished) / float(total);
                if (progress) {
                    platform::postToMainThread(
                        this, [progress, finished, total] { progress(finished, total); });
                }
            }
        };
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
        const bool cancelled = m_cancelled;
        platform::postToMainThread(this, [this, titles, refused, cancelled, done] {
            m_running = false;
            if (done)
                done(titles, refused, cancelled);
        });
    });
    return true;
}
