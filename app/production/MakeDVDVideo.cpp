#include "app/production/MakeDVDVideo.h"

#include "Platterkit/authoring/TitleChapterPoints.h"
#include "Platterkit/model/DVDMenu.h"
#include "Platterkit/model/DVDTitleResource.h"
#include "Platterkit/subpicture/DVDMenuMake.h"
#include "Reelsmith/LMFunctions.h"
#include "Reelsmith/media/LMMediaSource.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/Convert/VCVideoConverter.h"
#include "app/AppExtention/DVDMenuExtention.h"
#include "app/production/DVDMenuVideo.h"
#include "app/production/DVDTitleVideo.h"
#include "app/production/JobThreads.h"
#include "app/production/KeptTitlePictures.h"
#include "app/production/PageTitleWaits.h"
#include "app/production/ProductionLog.h"
#include "platform/CoreUse.h"
#include "platform/KeyValue.h"
#include "platform/Object.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const QString kCancelled = QStringLiteral("cancelled");

// Decoder threads of each moving title picture on a page (see runMenu).
constexpr int kMenuPictureDecodeThreads = 2;
// Output pictures a page's converter draws ahead of its encoder (1.7 MB each): one drawn while
// the encoder takes the other. Its encoder keeps up with the drawing, and two more only waited
// beside the titles' decoders at the run's peak.
constexpr int kMenuImagePoolSize = 2;
// Pictures a title's converter holds ahead of its encoder: output-size bitmaps of a title drawn
// with its edits (1.7 MB each; ten held 17 MB for a turned clip), scaled pictures of one that is
// not.
constexpr int kTitleImagePoolSize = 4;
// Pictures larger than this decode on no more than their job's share of threads (JobThreads).
constexpr double kFullHdPixels = 1920.0 * 1088;
// The priority a yielding job's threads lose (JobThreads): it halves a thread's share of a busy
// core against a normal one, so that the jobs yielded to get the cores they can use while the
// yielding ones still move on. Mild on purpose: a yielding job loses as much against every other
// program on the machine (on a shared, busy machine, a disc whose titles yielded twice as far took
// a third longer).
constexpr int kYieldingJobNice = 3;
// How long the run watches the other programs' use of the cores before it lets titles yield.
constexpr std::chrono::milliseconds kQuietWindow{100};

// The video that shows the page (the last of its video objects); null when it gives none.
DVDMenuVideoRef menuVideoForPage(const DVDMenuRef &page)
{
    const DVDMenuVideoList videos = DVDMenuExtention::vcmovies(page);
    return videos.isEmpty() ? nullptr : videos.last();
}

} // namespace

// One run of MakeDVDVideo: the jobs, the threads that run them, and what the run wrote. The
// production thread builds it and waits in run(); the worker threads take jobs; cancel and the
// progress queries come from any thread. Everything shared is guarded by m_lock.
class MakeDVDVideoRun
{
public:
    MakeDVDVideoRun(const DVDLibraryRef &dvd,
                    QString workFolder,
                    int maxJobs,
                    bool keepPictures,
                    int64_t keptPictureBytes,
                    MakeDVDVideo::Yielding yielding);

    // Blocks until every job has ended or the run was stopped. True when all succeeded.
    bool run();
    void cancel();
    // Unclamped (finished + running weight x fraction) / max(total, 1).
    double fraction() const;
    double totalLength() const { return m_totalLength; }
    double convertedLength() const;
    QString error() const;
    // The pages' title pictures taken from the titles and decoded by the pages.
    int picturesTaken() const { return m_kept ? m_kept->takenCount() : 0; }
    int picturesDecoded() const { return m_kept ? m_kept->missedCount() : 0; }

private:
    enum class Kind { Title, Menu };

    struct Job
    {
        Kind kind = Kind::Title;
        qsizetype index = 0;
        double weight = 0.0;
        // The pixels its clips have to decode (seconds x frame rate x picture size).
        double pixels = 0.0;
        // Its decoding and encoding, in source pixels decoded (JobThreads::workOf).
        double work = 0.0;
        ObjectRef title;
        VCMovieList movies;
        DVDMenuRef page;
        bool started = false;
        // The conversion whose progress stands for this job's; null between conversions.
        VCVideoConverterRef converter;
        // Whether the converter's progress counts (menu music does not move the progress).
        bool converterCounts = false;
        // What the job has finished of its own weight so far, as a fraction.
        double doneFraction = 0.0;
        // Its video decoders' threads, and its video encoder's (JobThreads).
        int decodeThreads = 1;
        int encodeThreads = 1;
        // Whether its threads give way to the other jobs' (JobThreads).
        bool yields = false;
        // A title's chapter starts, where its encoder begins a closed group of pictures.
        QList<int64_t> keyPictures;
    };

    void workerLoop();
    Job *takeJob();
    // Whether job starts before other.
    bool outranks(const Job &job, const Job &other) const;
    void endJob(Job &job, bool succeeded);
    bool stopping() const;

    bool runTitle(Job &job);
    bool runMenu(Job &job);
    // Marks the titles the page waits for (PageTitleWaits) and lets the first page ask for its
    // pictures.
    void askPageFirst();
    // Converts movies to path in format, counting for the job's progress when counts; with
    // ownDecoders the run decodes from copies of the movies' decoders, so that no other job or
    // player moves them under it. False with *why when the conversion failed or was stopped.
    bool convert(Job &job,
                 const VCMovieList &movies,
                 const QString &path,
                 const LMFFMovieFileOutputFormat &format,
                 bool counts,
                 bool ownDecoders,
                 QString *why);
    bool runSpumux(Job &job, const QString &video, const QString &output, QString *why);

    QString workPath(const QString &name) const { return QDir(m_workFolder).filePath(name); }
    void noteWritten(const QString &path);
    void removeWritten();

    DVDLibraryRef m_dvd;
    QString m_workFolder;
    int m_maxJobs;
    LMFFMovieFileOutputFormat m_format;
    LMFFMovieFileOutputFormat m_musicFormat;
    double m_totalLength = 0.0;
    std::vector<std::unique_ptr<Job>> m_jobs;

    // spumux writes its layers under fixed names in the work folder: one page at a time.
    std::mutex m_spumuxLock;

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    // Guarded by m_lock.
    bool m_stopped = false;
    bool m_menuRunning = false;
    int m_titlesRunning = 0;
    double m_convertedLength = 0.0;
    QString m_error;
    QStringList m_written;
    QSet<DVDMenuMake *> m_spumuxSteps;
    // The pictures the titles keep for the pages; null without a page.
    std::shared_ptr<Discwright::KeptTitlePictures> m_kept;
};

MakeDVDVideoRun::MakeDVDVideoRun(const DVDLibraryRef &dvd,
                                 QString workFolder,
                                 int maxJobs,
                                 bool keepPictures,
                                 int64_t keptPictureBytes,
                                 MakeDVDVideo::Yielding yielding)
    : m_dvd(dvd)
    , m_workFolder(std::move(workFolder))
    , m_maxJobs(std::max(1, maxJobs))
    , m_format(MakeDVDVideo::movieOutputFormat(*dvd))
    , m_musicFormat(MakeDVDVideo::musicOutputFormat(m_format))
{
    qsizetype index = 0;
    for (const ObjectRef &title : dvd->titles()) {
        auto job = std::make_unique<Job>();
        job->kind = Kind::Title;
        job->index = index++;
        job->title = title;
        job->movies = MakeDVDVideo::getMoviesFromTitle(title);
        job->weight = MakeDVDVideo::lengthFromMovies(job->movies);
        if (const auto *video = platform::conformsTo<::DVDTitleVideo>(title))
            job->keyPictures = TitleChapterPoints::forTitle(*video, *dvd).startPictures();
        m_jobs.push_back(std::move(job));
    }
    if (!dvd->noMenu()) {
        index = 0;
        for (const DVDMenuRef &page : dvd->menus()) {
            auto job = std::make_unique<Job>();
            job->kind = Kind::Menu;
            job->index = index++;
            job->page = page;
            job->weight = page ? 2.0 * std::max(page->duration(), 0.0) : 0.0;
            m_jobs.push_back(std::move(job));
        }
    }
    for (const auto &job : m_jobs)
        m_totalLength += job->weight;
    double longestPage = 0.0;
    for (const auto &job : m_jobs) {
        if (job->kind == Kind::Menu && job->page)
            longestPage = std::max(longestPage, job->page->duration());
    }
    if (keepPictures && longestPage > 0.0 && m_format.framerate > 0) {
        // Rounded up: the frame times of a 29.97 disc step by 33366 or 33367 us, and a picture
        // the longer step before a question is still the one on screen.
        const int64_t frameUs
            = (int64_t(1000000) * std::max(m_format.frameTime, 1) + m_format.framerate - 1)
              / m_format.framerate;
        m_kept = std::make_shared<Discwright::KeptTitlePictures>(
            keptPictureBytes, frameUs, int64_t(longestPage * 1000000), m_workFolder);
        for (const auto &job : m_jobs) {
            for (const VCMovieRef &movie : job->movies) {
                if (const auto engine = movie ? movie->movie() : nullptr)
                    m_kept->attach(engine.get(), QStringLiteral("title %1").arg(job->index));
            }
        }
    }
    const double discRate
        = m_format.frameTime > 0 ? double(m_format.framerate) / m_format.frameTime : 0.0;
    std::vector<Discwright::JobThreads::Work> work;
    for (const auto &job : m_jobs) {
        double sum = 0.0;
        Discwright::JobThreads::Work each;
        for (const VCMovieRef &movie : job->movies) {
            const auto engine = movie ? movie->movie() : nullptr;
            if (engine && engine->hasVideo()) {
                const QSizeF size = engine->videoSize();
                const double seconds = lm_ff_time_to_double(movie->trimDuration());
                sum += seconds * std::max(1.0f, engine->framerate()) * size.width() * size.height();
                each.decodedPixels += Discwright::JobThreads::decodedPixels(
                    seconds, engine->framerate(), discRate, size.width(), size.height());
                each.largePictures
                    = each.largePictures || size.width() * size.height() > kFullHdPixels;
            }
        }
        if (job->kind == Kind::Title)
            each.encodedPictures = MakeDVDVideo::lengthFromMovies(job->movies) * discRate;
        work.push_back(each);
        job->pixels = sum;
        job->work = Discwright::JobThreads::workOf(each);
    }
    const std::vector<Discwright::JobThreads::Choice> threads = Discwright::JobThreads::choose(
        work,
        int(std::min<size_t>(size_t(m_maxJobs), std::max<size_t>(m_jobs.size(), 1))),
        std::max(1, int(std::thread::hardware_concurrency())));
    // A lower priority only moves this run's work to its held title while the run is what keeps
    // the cores busy: beside other busy programs a yielding title gives its share to them rather
    // than to the held title, and the whole run takes longer for it. What the others do now is
    // measured, not read from the load average: that average still counts the run made a moment
    // before, in this process or another, and on a disc of five clips made right after one, the
    // titles then did not yield and the held 4K title ended 2-3 s after the others.
    const bool anyYields = std::any_of(
        threads.begin(), threads.end(), [](const auto &choice) { return choice.yields; });
    bool yieldingOn = anyYields && yielding == MakeDVDVideo::Yielding::Always;
    if (anyYields && !yieldingOn) {
        const int cores = std::max(1, int(std::thread::hardware_concurrency()));
        const double others = platform::coreUse(kQuietWindow).others();
        yieldingOn = others < cores / 2.0;
        qCDebug(Discwright::lcProduction,
                "other programs keep %.1f of %d cores busy: titles %s",
                others,
                cores,
                yieldingOn ? "yield to the held one" : "do not yield");
    }
    for (size_t i = 0; i < m_jobs.size(); ++i) {
        m_jobs[i]->decodeThreads = threads[i].decode;
        m_jobs[i]->encodeThreads = threads[i].encode;
        m_jobs[i]->yields = threads[i].yields && yieldingOn;
        qCDebug(Discwright::lcProduction,
                "%s %lld: work of %.2f G source pixels, %d decoding and %d encoding threads%s",
                m_jobs[i]->kind == Kind::Title ? "title" : "menu",
                static_cast<long long>(m_jobs[i]->index),
                Discwright::JobThreads::workOf(work[i]) / 1e9,
                threads[i].decode,
                threads[i].encode,
                m_jobs[i]->yields ? ", yielding" : "");
    }
}

bool MakeDVDVideoRun::run()
{
    if (!QDir().mkpath(m_workFolder)) {
        std::lock_guard guard(m_lock);
        m_error = QStringLiteral("Cannot make the work folder %1.").arg(m_workFolder);
        return false;
    }
    // A page that takes its title pictures from the titles runs beside them, as a job of its own
    // beyond the titles' count: it mostly waits for their pictures.
    const size_t extra = m_kept ? 1 : 0;
    const int threads = int(std::min<size_t>(size_t(m_maxJobs) + extra, m_jobs.size()));
    if (m_kept)
        askPageFirst();
    // Threads of the production run's own: they share its job list and end before it goes on.
    std::vector<std::thread> workers;
    workers.reserve(size_t(threads));
    for (int i = 0; i < threads; ++i)
        workers.emplace_back([this] { workerLoop(); });
    for (auto &worker : workers)
        worker.join();
    if (m_kept)
        m_kept->stop();

    std::lock_guard guard(m_lock);
    if (m_stopped) {
        if (m_error.isEmpty())
            m_error = kCancelled;
        removeWritten();
        return false;
    }
    return true;
}

void MakeDVDVideoRun::askPageFirst()
{
    // The titles in the order they start (see outranks); the page waits for those that start
    // with the run and for the late ones that end well before the run does (PageTitleWaits).
    std::vector<Job *> titles;
    const Job *page = nullptr;
    for (const auto &job : m_jobs) {
        if (job->kind == Kind::Title)
            titles.push_back(job.get());
        else if (!page || job->weight > page->weight)
            page = job.get();
    }
    if (!page || !page->page)
        return;
    std::stable_sort(titles.begin(), titles.end(), [](const Job *a, const Job *b) {
        return a->pixels > b->pixels;
    });
    std::vector<double> work;
    for (const Job *title : titles)
        work.push_back(title->work);
    const std::vector<bool> waits = Discwright::PageTitleWaits::titlesToWaitFor(work, m_maxJobs);
    for (size_t i = 0; i < titles.size(); ++i) {
        if (!waits[i])
            continue;
        for (const VCMovieRef &movie : titles[i]->movies) {
            if (const auto engine = movie ? movie->movie() : nullptr)
                m_kept->expect(engine.get());
        }
    }
    // The first page's first frame, drawn as its job draws it: each of its moving title pictures
    // asks for its first picture, at its element's size, before the titles pass it.
    if (const DVDMenuVideoRef video = menuVideoForPage(page->page)) {
        m_kept->setFirstLook(true);
        video->setExportMovie(true);
        video->frameImageAtTime(0);
        video->setExportMovie(false);
        m_kept->setFirstLook(false);
    }
}

void MakeDVDVideoRun::cancel()
{
    QList<VCVideoConverterRef> converters;
    QList<DVDMenuMake *> steps;
    {
        std::lock_guard guard(m_lock);
        if (!m_stopped && m_error.isEmpty())
            m_error = kCancelled;
        m_stopped = true;
        for (const auto &job : m_jobs) {
            if (job->converter)
                converters.append(job->converter);
        }
        // The steps stay registered until their start() has returned, so they are alive here:
        // cancelling under the lock keeps them from going away meanwhile.
        for (DVDMenuMake *step : std::as_const(m_spumuxSteps))
            step->cancel();
    }
    m_changed.notify_all();
    if (m_kept)
        m_kept->stop();
    for (const auto &converter : converters)
        converter->cancel();
}

bool MakeDVDVideoRun::stopping() const
{
    std::lock_guard guard(m_lock);
    return m_stopped;
}

double MakeDVDVideoRun::fraction() const
{
    std::lock_guard guard(m_lock);
    double done = m_convertedLength;
    for (const auto &job : m_jobs) {
        if (!job->started)
            continue;
        double part = job->doneFraction;
        if (job->converter && job->converterCounts)
            part = std::max(part, std::clamp(job->converter->progress(), 0.0, 1.0));
        done += job->weight * std::min(part, 1.0);
    }
    return done / std::max(m_totalLength, 1.0);
}

double MakeDVDVideoRun::convertedLength() const
{
    std::lock_guard guard(m_lock);
    return m_convertedLength;
}

QString MakeDVDVideoRun::error() const
{
    std::lock_guard guard(m_lock);
    return m_error;
}

void MakeDVDVideoRun::workerLoop()
{
    while (Job *job = takeJob()) {
        bool succeeded = false;
        // Each job on a thread of its own: a yielding job lowers its thread's priority, which a
        // thread cannot raise again, and the threads it starts inherit both its priority and its
        // name.
        std::thread runner([this, job, &succeeded] {
            // The job's name on its thread, which the threads it starts (the converter's, the
            // decoders' frame threads, the encoder's slice team) inherit: a per-thread CPU
            // reading then says which title or page the time went to.
            const QByteArray name = QByteArray(job->kind == Kind::Title ? "title " : "menu ")
                                    + QByteArray::number(static_cast<qlonglong>(job->index));
            pthread_setname_np(pthread_self(), name.left(15).constData());
            // Lower than the run's own priority, whatever that is.
            if (job->yields) {
                const id_t self = id_t(::gettid());
                ::setpriority(PRIO_PROCESS,
                              self,
                              std::min(::getpriority(PRIO_PROCESS, self) + kYieldingJobNice, 19));
            }
            QElapsedTimer clock;
            clock.start();
            succeeded = job->kind == Kind::Title ? runTitle(*job) : runMenu(*job);
            // One line per job, so that a slow run shows which title or page took the time.
            qCDebug(Discwright::lcProduction,
                    "%s %lld %s in %.3f s",
                    job->kind == Kind::Title ? "title" : "menu",
                    static_cast<long long>(job->index),
                    succeeded ? "succeeded" : "failed",
                    double(clock.nsecsElapsed()) / 1e9);
        });
        runner.join();
        endJob(*job, succeeded);
    }
}

bool MakeDVDVideoRun::outranks(const Job &job, const Job &other) const
{
    // Beside a page that takes the titles' pictures, the titles that cost the most to decode
    // start with it, so that the page decodes only what is cheap; otherwise the longest first.
    if (m_kept && job.kind == Kind::Title && other.kind == Kind::Title)
        return job.pixels > other.pixels;
    return job.weight > other.weight;
}

MakeDVDVideoRun::Job *MakeDVDVideoRun::takeJob()
{
    std::unique_lock guard(m_lock);
    for (;;) {
        if (m_stopped)
            return nullptr;
        // The longest waiting job first keeps the end of the run short; pages run one at a time
        // (they draw the same titles and may share their music).
        // A page taking its pictures from the titles starts first, to be asking for them before the
        // titles pass them; the titles still run at most m_maxJobs at once.
        Job *best = nullptr;
        bool waiting = false;
        for (const auto &job : m_jobs) {
            if (job->started)
                continue;
            if (job->kind == Kind::Menu && m_menuRunning) {
                waiting = true;
                continue;
            }
            if (job->kind == Kind::Title && m_kept && m_titlesRunning >= m_maxJobs) {
                waiting = true;
                continue;
            }
            const bool first = m_kept && job->kind == Kind::Menu;
            const bool bestFirst = best && m_kept && best->kind == Kind::Menu;
            if (!best || (first && !bestFirst) || (first == bestFirst && outranks(*job, *best)))
                best = job.get();
        }
        if (best) {
            best->started = true;
            if (best->kind == Kind::Menu)
                m_menuRunning = true;
            else
                ++m_titlesRunning;
            return best;
        }
        if (!waiting)
            return nullptr;
        m_changed.wait(guard);
    }
}

void MakeDVDVideoRun::endJob(Job &job, bool succeeded)
{
    QList<VCVideoConverterRef> converters;
    {
        std::lock_guard guard(m_lock);
        job.converter.reset();
        if (job.kind == Kind::Menu)
            m_menuRunning = false;
        else
            m_titlesRunning = std::max(m_titlesRunning - 1, 0);
        if (succeeded) {
            job.doneFraction = 0.0;
            m_convertedLength += job.weight;
            // The job no longer counts as running.
            job.weight = 0.0;
        } else if (!m_stopped) {
            // The first failure stops the whole run: a disc missing a title is no disc.
            m_stopped = true;
            for (const auto &other : m_jobs) {
                if (other->converter)
                    converters.append(other->converter);
            }
            for (DVDMenuMake *step : std::as_const(m_spumuxSteps))
                step->cancel();
        }
    }
    // The ended job's pictures, tables and buffers go back to the system before the next job
    // starts: the allocator keeps what its threads freed in their own arenas, where the next
    // job's new threads seldom take it, and the run's peak held both.
    malloc_trim(0);
    m_changed.notify_all();
    // No title starts any more: a page waiting for one takes no picture from it.
    if (!succeeded && m_kept)
        m_kept->stop();
    for (const auto &converter : converters)
        converter->cancel();
}

bool MakeDVDVideoRun::runTitle(Job &job)
{
    QString why;
    const QString path = workPath(MakeDVDVideo::titleFileName(job.index));
    QList<const LMFFMovie *> engines;
    if (m_kept) {
        for (const VCMovieRef &movie : std::as_const(job.movies)) {
            if (const auto engine = movie ? movie->movie() : nullptr)
                engines.append(engine.get());
        }
    }
    for (const LMFFMovie *engine : std::as_const(engines))
        m_kept->titleStarted(engine);
    const bool converted = convert(job, job.movies, path, m_format, true, true, &why);
    for (const LMFFMovie *engine : std::as_const(engines))
        m_kept->titleEnded(engine);
    if (converted)
        return true;
    // The title stopped itself: a picture the page wanted could not be written.
    if (!engines.isEmpty() && !m_kept->failure().isEmpty())
        why = QStringLiteral("its pictures for the menu could not be kept in the work folder (%1)")
                  .arg(m_kept->failure());
    std::lock_guard guard(m_lock);
    if (m_error.isEmpty())
        m_error = QStringLiteral("Title %1 could not be converted: %2").arg(job.index + 1).arg(why);
    return false;
}

bool MakeDVDVideoRun::runMenu(Job &job)
{
    const QString music = workPath(MakeDVDVideo::menuMusicTempFileName(job.index));
    const QString video = workPath(MakeDVDVideo::menuTempFileName(job.index));
    const QString output = workPath(MakeDVDVideo::menuFileName(job.index));
    QString why;
    bool succeeded = false;
    // Where the page's time went, for a slow page's log line: its music, its pictures, spumux.
    QElapsedTimer clock;
    clock.start();
    double musicSeconds = 0.0;
    double picturesSeconds = 0.0;
    double spumuxSeconds = 0.0;
    do {
        const DVDMenuVideoRef menuVideo = menuVideoForPage(job.page);
        if (!menuVideo) {
            why = QStringLiteral("the page cannot be rendered as video");
            break;
        }
        const VCMovieList musicMovies = menuVideo->musicVcMovies();
        VCMovieRef audio;
        if (!musicMovies.isEmpty()) {
            if (!convert(job, musicMovies, music, m_musicFormat, false, true, &why))
                break;
            const auto source = LMMediaSource::mediaWithPath(music);
            audio = source ? VCMovie::movieWithSource(source) : nullptr;
            if (!audio) {
                why = QStringLiteral("its converted music cannot be read back");
                break;
            }
        } else {
            // A page without music still needs a sound track of its length: silence, not a
            // clip of a file that was never written.
            audio = VCMovie::movieWithEmptyFFMovie();
        }
        menuVideo->setAudioMovie(audio);
        // The page's frames come at the disc's frame times: its title pictures are made ahead at
        // those (an NTSC clock's steps are uneven in whole microseconds).
        menuVideo->setFrameClock(m_format.framerate, m_format.frameTime);
        musicSeconds = double(clock.nsecsElapsed()) / 1e9;
        // The page's moving title pictures decode from the titles' clips while the titles run,
        // a decoder per title on the page and one picture each per page frame. Two threads each:
        // with one, a clip's pictures held the page's frames back and the page became the run's
        // longest job; more adds a set of pictures per thread for little speed.
        for (const DVDMenuItemRef &item : DVDMenuExtention::titleItems(*job.page)) {
            for (const VCMovieRef &clip : MakeDVDVideo::getMoviesFromTitle(item->jump())) {
                if (const auto engine = clip ? clip->movie() : nullptr)
                    engine->setVideoDecodeThreads(kMenuPictureDecodeThreads);
            }
        }
        // The page draws its own pictures and decodes only the music file just written, which
        // nothing else uses: a copy of its decoders would be a clip without the page.
        if (!convert(job,
                     MakeDVDVideo::getMoviesFromTitle(menuVideo),
                     video,
                     m_format,
                     true,
                     false,
                     &why))
            break;
        picturesSeconds = double(clock.nsecsElapsed()) / 1e9 - musicSeconds;
        if (!runSpumux(job, video, output, &why))
            break;
        spumuxSeconds = double(clock.nsecsElapsed()) / 1e9 - musicSeconds - picturesSeconds;
        succeeded = true;
    } while (false);
    qCDebug(Discwright::lcProduction,
            "menu %lld phases: music %.3f s, pictures %.3f s, spumux %.3f s",
            static_cast<long long>(job.index),
            musicSeconds,
            picturesSeconds,
            spumuxSeconds);
    if (m_kept) {
        qCDebug(Discwright::lcProduction,
                "menu %lld: %d title pictures kept for it, %d decoded, %.1f MB kept at most in "
                "memory, %d pictures (%.1f MB) written to the work folder (%s)",
                static_cast<long long>(job.index),
                m_kept->takenCount(),
                m_kept->missedCount(),
                double(m_kept->peakBytes()) / 1e6,
                m_kept->spilledCount(),
                double(m_kept->spilledBytes()) / 1e6,
                qPrintable(m_kept->summary()));
        m_kept->pageEnded();
    }
    QFile::remove(video);
    QFile::remove(music);
    if (succeeded)
        return true;
    std::lock_guard guard(m_lock);
    if (m_error.isEmpty())
        m_error = QStringLiteral("Menu %1 could not be made: %2").arg(job.index + 1).arg(why);
    return false;
}

bool MakeDVDVideoRun::convert(Job &job,
                              const VCMovieList &movies,
                              const QString &path,
                              const LMFFMovieFileOutputFormat &format,
                              bool counts,
                              bool ownDecoders,
                              QString *why)
{
    const VCVideoConverterRef converter = MakeDVDVideo::convertMoviesToFormat(movies, path, format);
    converter->setUsesOwnDecoders(ownDecoders);
    converter->setVideoDecodeThreads(job.decodeThreads);
    // The encoder takes the job's share too: FFmpeg's own count, a slice thread per core in every
    // job, woke more threads than there are cores for each picture. One slice context would spare
    // the MPEG-2 encoder's buffer sized for the worst picture (5.4 MB, zeroed, per encoder), but a
    // title of a two-title disc then took twice as long: the encoder set its pace.
    converter->setVideoEncodeThreads(job.encodeThreads);
    if (job.kind == Kind::Title)
        converter->setKeyPictures(job.keyPictures);
    // A page's pictures are drawn a frame at a time by its element threads and its encoder keeps
    // up with them: a few output-size bitmaps ahead do, as for a title.
    if (job.kind == Kind::Menu)
        converter->setImagePoolSize(kMenuImagePoolSize);
    else
        converter->setImagePoolSize(kTitleImagePoolSize);
    // A title keeps what the pages want of its pictures, so that they decode its clips once.
    if (job.kind == Kind::Title && m_kept) {
        // The converter outlives its run, which this job waits for below.
        converter->setPictureTap([kept = m_kept, stop = converter.get()](const LMFFMovie &clipMovie,
                                                                         int64_t sourceTime,
                                                                         const AVFrame *decoded,
                                                                         LMFFMovie &decoding) {
            if (!kept->offer(clipMovie, sourceTime, decoded, decoding))
                stop->cancel();
        });
    }
    {
        std::lock_guard guard(m_lock);
        if (m_stopped) {
            *why = kCancelled;
            return false;
        }
        job.converter = converter;
        job.converterCounts = counts;
        noteWritten(path);
        converter->startConvert();
    }
    converter->waitUntilFinished();
    {
        std::lock_guard guard(m_lock);
        if (counts && converter->isFinished() && !converter->isFailed())
            job.doneFraction = std::max(job.doneFraction, 0.99);
        job.converter.reset();
    }
    // A converter that failed ends finished without its file (whatever else is at the path);
    // its reason says why.
    const QFileInfo written(path);
    if (converter->isFinished() && !converter->isFailed() && written.isFile() && written.size() > 0)
        return true;
    if (converter->isCanceled())
        *why = kCancelled;
    else if (!converter->lastError().isEmpty())
        *why = converter->lastError();
    else
        *why = QStringLiteral("the converter wrote no file at %1").arg(path);
    return false;
}

bool MakeDVDVideoRun::runSpumux(Job &job, const QString &video, const QString &output, QString *why)
{
    std::lock_guard spumux(m_spumuxLock);
    DVDMenuMake step;
    step.makeMenuDvdPathVideoWork(job.page, m_dvd, output, video, m_workFolder);
    {
        std::lock_guard guard(m_lock);
        if (m_stopped) {
            *why = kCancelled;
            return false;
        }
        noteWritten(output);
        m_spumuxSteps.insert(&step);
    }
    step.start();
    {
        std::lock_guard guard(m_lock);
        m_spumuxSteps.remove(&step);
    }
    if (step.succeeded())
        return true;
    *why = step.lastError();
    return false;
}

void MakeDVDVideoRun::noteWritten(const QString &path)
{
    if (!m_written.contains(path))
        m_written.append(path);
}

void MakeDVDVideoRun::removeWritten()
{
    for (const QString &path : std::as_const(m_written))
        QFile::remove(path);
}

// --- MakeDVDVideo ------------------------------------------------------------------------------

MakeDVDVideo::MakeDVDVideo()
    : m_maxConcurrentJobs(defaultConcurrentJobs())
{}

MakeDVDVideo::~MakeDVDVideo() = default;

int MakeDVDVideo::defaultConcurrentJobs()
{
    const int cores = int(std::thread::hardware_concurrency());
    return std::clamp(cores / 2, 1, 4);
}

void MakeDVDVideo::setMaxConcurrentJobs(int jobs)
{
    m_maxConcurrentJobs = std::max(1, jobs);
}

bool MakeDVDVideo::makeDVDVideoTo(const DVDLibraryRef &dvd, const QString &workFolder)
{
    if (m_started.exchange(true)) {
        QMutexLocker locker(&m_lock);
        m_lastError = QStringLiteral("A conversion runs only once.");
        return false;
    }
    if (!dvd || workFolder.isEmpty()) {
        QMutexLocker locker(&m_lock);
        m_lastError = QStringLiteral("There is no disc or no work folder to convert into.");
        return false;
    }
    auto run = std::make_shared<MakeDVDVideoRun>(dvd,
                                                 workFolder,
                                                 m_maxConcurrentJobs,
                                                 m_pagesTakeTitlePictures,
                                                 m_keptPictureBytes,
                                                 m_yielding);
    {
        QMutexLocker locker(&m_lock);
        m_run = run;
    }
    // A cancel that came before the run was made stops it before any job starts.
    if (m_cancelled.load())
        run->cancel();
    const bool succeeded = run->run();
    qCDebug(Discwright::lcProduction) << "title and menu conversion into" << workFolder
                                      << (succeeded ? "succeeded" : "failed:") << run->error();
    QMutexLocker locker(&m_lock);
    m_succeeded = succeeded;
    m_lastError = succeeded ? QString() : run->error();
    return succeeded;
}

int MakeDVDVideo::pagePicturesTaken() const
{
    QMutexLocker locker(&m_lock);
    return m_run ? m_run->picturesTaken() : 0;
}

int MakeDVDVideo::pagePicturesDecoded() const
{
    QMutexLocker locker(&m_lock);
    return m_run ? m_run->picturesDecoded() : 0;
}

double MakeDVDVideo::progress() const
{
    QMutexLocker locker(&m_lock);
    const double now = m_run ? std::min(m_run->fraction(), 0.999) : 0.0;
    m_lastProgress = std::max(m_lastProgress, now);
    return m_lastProgress;
}

void MakeDVDVideo::cancel()
{
    m_cancelled.store(true);
    std::shared_ptr<MakeDVDVideoRun> run;
    {
        QMutexLocker locker(&m_lock);
        run = m_run;
    }
    if (run)
        run->cancel();
}

QString MakeDVDVideo::lastError() const
{
    QMutexLocker locker(&m_lock);
    return m_lastError;
}

double MakeDVDVideo::totalLength() const
{
    QMutexLocker locker(&m_lock);
    return m_run ? m_run->totalLength() : 0.0;
}

double MakeDVDVideo::convertedLength() const
{
    QMutexLocker locker(&m_lock);
    return m_run ? m_run->convertedLength() : 0.0;
}

LMFFMovieFileOutputFormat MakeDVDVideo::movieOutputFormat(const DVDLibrary &dvd)
{
    LMFFMovieFileOutputFormat format = lm_get_default_movie_file_ouput_format();
    const QSize size = dvd.dvdVideoSize();
    const auto [frameTime, framerate] = dvd.dvdVideoTimebase();
    format.width = int32_t(size.width());
    format.height = dvd.format() == 1 ? 576 : 480;
    format.video_codec = lm_get_codec_id_by_name(QStringLiteral("mpeg2"));
    format.video_bitrate = int32_t(dvd.dvdBitrate() * 1000);
    format.framerate = int32_t(framerate);
    format.frameTime = int32_t(frameTime);
    format.aspect = dvd.aspectType() == 1 ? float(16.0 / 9.0) : float(4.0 / 3.0);
    format.sample_rate = 48000;
    format.audio_codec = lm_get_codec_id_by_name(QStringLiteral("ac3"));
    format.audio_bitrate = 448000;
    return format;
}

VCMovieList MakeDVDVideo::getMoviesFromTitle(const ObjectRef &object)
{
    VCMovieList movies;
    ObjectList objects;
    if (const auto title = platform::objectCast<Discwright::DVDTitleVideo>(object)) {
        movies = title->vcmovies();
    } else if (const auto page = platform::objectCast<DVDMenuVideo>(object)) {
        movies = page->vcmovies();
    } else if (const auto *resource = platform::conformsTo<DVDTitleResource>(object)) {
        objects = resource->vcmovies();
    } else if (object && object->metaObject()->indexOfProperty("vcmovies") >= 0) {
        for (const QVariant &value :
             platform::valueForKey(object.get(), QStringLiteral("vcmovies")).toList())
            objects.append(platform::objectFromVariant(value));
    }
    for (const ObjectRef &element : std::as_const(objects)) {
        if (auto movie = platform::objectCast<VCMovie>(element))
            movies.append(movie);
    }
    if (movies.isEmpty()) {
        auto placeholder = VCMovie::movieWithEmptyFFMovie();
        placeholder->setTrimStart(0);
        placeholder->setTrimStop(lm_default_time_base());
        movies.append(placeholder);
    }
    return movies;
}

double MakeDVDVideo::lengthFromMovies(const VCMovieList &movies)
{
    double seconds = 0.0;
    for (const VCMovieRef &movie : movies) {
        if (movie)
            seconds += lm_ff_time_to_double(movie->trimDuration());
    }
    return seconds;
}

LMFFMovieFileOutputFormat
MakeDVDVideo::musicOutputFormat(const LMFFMovieFileOutputFormat &discFormat)
{
    // A ".dvd" stream of a format without a picture size carries no pictures at all.
    LMFFMovieFileOutputFormat format = discFormat;
    format.width = 0;
    format.height = 0;
    return format;
}

VCVideoConverterRef MakeDVDVideo::convertMoviesToFormat(const VCMovieList &movies,
                                                        const QString &path,
                                                        const LMFFMovieFileOutputFormat &format)
{
    auto converter = std::make_shared<VCVideoConverter>();
    converter->setMovies(movies);
    converter->setPath(path);
    QFile::remove(path);
    converter->setMovieOutputFormat(format);
    converter->updateConverterContent();
    return converter;
}

QString MakeDVDVideo::titleFileName(qsizetype index)
{
    return QStringLiteral("title%1.dvd").arg(index);
}

QString MakeDVDVideo::menuFileName(qsizetype index)
{
    return QStringLiteral("menu%1.dvd").arg(index);
}

QString MakeDVDVideo::menuMusicTempFileName(qsizetype index)
{
    return QStringLiteral("menu-music-temp-%1.dvd").arg(index);
}

QString MakeDVDVideo::menuTempFileName(qsizetype index)
{
    return QStringLiteral("menu-temp-%1.dvd").arg(index);
}
