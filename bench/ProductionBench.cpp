// Whole-disc production speed, memory and quality beside the ffmpeg program and the authoring
// tools run by hand.
//
// Two 120 s 1280x720 25 fps H.264/AAC clips become the two titles of a PAL 16:9 disc at
// 4000 kbit/s on one page of the shipped 16:9 template (with 20 s of music), produced headless
// through the progress window's controller as the application starts it: once to a DVD-Video
// folder and once to an ISO image. The reference converts each clip with the ffmpeg program's DVD
// target (both at once), authors the two titles with dvdauthor (titles only) and packs them with
// mkisofs, once before ours and once after; its figure is the mean of the two. A third run of ours produces the folder from 60 s clips, to show that the memory of a
// run does not grow with the length of its titles.
//
// Each run of ours is a process of its own (this program started with --run), so that its peak
// memory is its own. Printed per run: wall time per stage, CPU use (user + system over wall, in
// cores), peak RSS of the process and of its tool children, and the SSIM of title 0 against its
// source scaled with lanczos to the DVD frame.
//
// Then a person's disc: four ordinary clips of four kinds (a turned phone clip, a 4:3 AVI, a
// two-language HEVC MKV, a short clip) to a folder with the moving menu, against the four DVD
// target runs of the ffmpeg program at once plus dvdauthor, the two taking turns twice; and the
// same disc made through the main window (offscreen: the burn sheet's Start), against the mean of
// our two runs around it. The disc is made
// once, as a person makes it: a new project in the main window, Add Video, the music on its page,
// saved as a project package; every run of it reads that package, so that all of them produce
// the same disc. Each run prints its jobs' times and its longest job.
//
// Then the footage people bring (hd-mix): five clips of 3.7 minutes in all (a turned 1080p30
// phone clip, a 1080p50 camera MPEG-TS with AC-3, an interlaced PAL MPEG-2 tape transfer, a 20 s
// 4K HEVC clip and a VP9/Opus web clip), prepared through the window for a 16:9 PAL disc and
// produced headless to an ISO image twice, against the five DVD-target runs of the ffmpeg program
// at once, the source placed as the disc places it; the same disc through the window shows its
// peak memory. Each title's SSIM is measured beside the reference's, both against the placed
// source (the interlaced clip field by field). Every run of ours prints where its CPU time went,
// by thread name (a job's threads carry the job's name).
//
//     discwright-bench-production [two-titles | four-clips | hd-mix]

#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/model/DVDMenu.h"
#include "Platterkit/tools/DVDFSMake.h"
#include "Platterkit/tools/DVDImageMake.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/Convert/ClipPreviewMaker.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/Convert/TempDvdData.h"
#include "app/AppExtention/Convert/TempEditData.h"
#include "app/AppExtention/DVDLibraryExtention.h"
#include "app/AppExtention/DVDLibraryResourceExtention.h"
#include "app/AppExtention/DVDMenuExtention.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Document/ProjectPackage.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/AppExtention/Function/TerminationSignals.h"
#include "app/Controller/MainWindowController.h"
#include "app/Controller/SourceViewController.h"
#include "app/View/MainView/BurnSettingWindow.h"
#include "app/View/MainView/ConvertProgressWindow.h"
#include "app/production/ConvertProgressWindowController.h"
#include "app/production/DVDVideoConversion.h"
#include "app/production/ProductionDiscModel.h"
#include "bench/BenchClip.h"
#include "bench/ThreadCpu.h"
#include "bench/WindowProcess.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <malloc.h>
#include <mutex>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using bench::benchDir;
using bench::processEventsUntil;
using bench::runProgram;

constexpr int kLongSeconds = 120;
constexpr int kShortSeconds = 60;
const QString kResourcesFolder = QStringLiteral(DW_BINARY_DIR "/resources");

double seconds(const timeval &t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double megabytes(long kilobytes)
{
    return double(kilobytes) / 1024.0;
}

// --- Running programs with their resource use ----------------------------------------------------

// What one finished program used: its wall time from the start of its batch, its CPU seconds and
// its peak resident memory.
struct Usage
{
    bool ok = false;
    double wall = 0.0;
    double cpu = 0.0;
    long maxRssKb = 0;
};

// Starts every command at once, output to log, and waits for all of them.
std::vector<Usage> runAll(const std::vector<QStringList> &commands, const QString &log)
{
    QElapsedTimer clock;
    clock.start();
    std::vector<pid_t> pids;
    std::vector<Usage> usages(commands.size());
    for (const QStringList &command : commands) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const QByteArray logPath = QFile::encodeName(log);
        posix_spawn_file_actions_addopen(
            &actions, STDOUT_FILENO, logPath.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        std::vector<QByteArray> words;
        for (const QString &word : command)
            words.push_back(word.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        pids.push_back(pid);
    }
    for (size_t i = 0; i < pids.size(); ++i) {
        if (pids[i] < 0)
            continue;
        int status = 0;
        rusage usage{};
        if (wait4(pids[i], &status, 0, &usage) != pids[i])
            continue;
        usages[i].ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        usages[i].wall = double(clock.nsecsElapsed()) / 1e9;
        usages[i].cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
        usages[i].maxRssKb = usage.ru_maxrss;
    }
    return usages;
}

// --- A run of ours, in a process of its own -------------------------------------------------------

// The shell's main window as far as the production start reads it: the editing disc and nothing
// else. Main thread.
class BenchMainWindow : public MainWindowControllerInterface
{
public:
    std::shared_ptr<DVDLibrary> dvd() const override { return m_dvd; }
    QList<std::shared_ptr<TempEditData>> tempDataArray() const override { return m_tempData; }
    std::shared_ptr<TempDvdData> tempDvdData() const override { return m_tempDvdData; }
    QString pathForResourcePath(const QString &) const override { return {}; }
    MenuEditControllerInterface *menuEditController() const override { return nullptr; }
    void changeCapacityValue() override {}

    void setDvd(const std::shared_ptr<DVDLibrary> &dvd) { m_dvd = dvd; }
    void setContents(const ProjectContents &contents)
    {
        m_dvd = contents.dvd;
        m_tempData = contents.tempDataArray;
        if (contents.tempDvdData)
            m_tempDvdData = contents.tempDvdData;
    }

private:
    std::shared_ptr<DVDLibrary> m_dvd;
    QList<std::shared_ptr<TempEditData>> m_tempData;
    std::shared_ptr<TempDvdData> m_tempDvdData = std::make_shared<TempDvdData>();
};

// The progress window without a window: alerts are answered with their default button and
// remembered, so that a failed run can say why.
class BenchPresenter : public ConvertProgressPresenter
{
public:
    void openProgressWindow() override {}
    void closeProgressWindow() override {}
    void showProgress(double) override {}
    void showStatus(const QString &) override {}
    void openAlert(const ProductionAlert &alert,
                   const std::shared_ptr<BurnDVDWorkflowAlertHelper> &helper) override
    {
        alerts << alert.message + u' ' + alert.informativeText;
        helper->alertDidEnd(1);
    }
    void beginAlert(const ProductionAlert &alert,
                    const std::shared_ptr<BurnDVDWorkflowAlertHelper> &helper) override
    {
        alerts << alert.message;
        helper->alertDidEnd(0);
    }
    void
    updateAlert(const std::shared_ptr<BurnDVDWorkflowAlertHelper> &, const QString &, bool) override
    {}
    void dismissAlert(const std::shared_ptr<BurnDVDWorkflowAlertHelper> &) override {}
    void revealFile(const QString &) override {}
    void showRateApplicationWindow() override {}

    QStringList alerts;
};

DVDTitleDataRef titleOf(const QString &clip)
{
    auto media = MediaData::mediaDataWithPath(clip);
    if (!media || !media->movie())
        return nullptr;
    auto title = std::make_shared<DVDTitleData>();
    title->setMediaArray({media});
    return title;
}

// The production disc of two titles placed on the shipped 16:9 page with music, PAL at
// 4000 kbit/s, as the production start builds it from the main window; null with *why.
std::shared_ptr<DVDLibrary>
makeDisc(BenchMainWindow &window, const QStringList &clips, const QString &music, QString *why)
{
    const DVDMenuRef shipped = DVDLibraryResourceExtention::defaultMenuForAspectType(1);
    if (!shipped) {
        *why = QStringLiteral("no shipped 16:9 page in %1").arg(kResourcesFolder);
        return nullptr;
    }
    QList<DVDTitleDataRef> titles;
    for (const QString &clip : clips) {
        const auto title = titleOf(clip);
        if (!title) {
            *why = QStringLiteral("cannot open %1").arg(clip);
            return nullptr;
        }
        titles.append(title);
    }
    auto editing = std::make_shared<DVDLibrary>();
    editing->setFormat(1);
    editing->setAspectType(1);
    editing->setDvdBitrate(4000);
    editing->setCurrentMenu(shipped->copyMenu());
    editing->setMenus({std::make_shared<DVDMenu>()});
    ObjectList records;
    for (const auto &title : titles)
        records.append(title);
    DVDLibraryExtention::updateDVDTitles(*editing, records);
    const DVDMenuRef page = editing->menus().value(0);
    if (!page) {
        *why = QStringLiteral("the disc has no page");
        return nullptr;
    }
    const auto titleSlots = DVDMenuExtention::titleItems(*page);
    for (qsizetype i = 0; i < titles.size() && i < titleSlots.size(); ++i)
        titleSlots[i]->setJump(titles[i]);
    page->setMusic(MediaData::mediaDataWithPath(music));
    editing->updateDVDMenu();
    window.setDvd(editing);
    return Discwright::ProductionDiscModel::getDVDObj(window);
}

// The page's 20 s of music beside the clips, made once; empty with *why when it cannot be made.
QString musicBeside(const QStringList &clips, QString *why)
{
    const QString music
        = QFileInfo(clips.value(0)).absolutePath() + QStringLiteral("/production_music_20s.wav");
    if (!QFileInfo::exists(music)
        && !runProgram(QStringLiteral("ffmpeg"),
                       {"-y",
                        "-hide_banner",
                        "-loglevel",
                        "error",
                        "-f",
                        "lavfi",
                        "-i",
                        "sine=frequency=330:sample_rate=44100:duration=20",
                        "-ac",
                        "2",
                        "-c:a",
                        "pcm_s16le",
                        music},
                       why)) {
        *why = QStringLiteral("cannot make the music: %1").arg(*why);
        return {};
    }
    return music;
}

// makeDisc of clips with the music beside them; null with *why.
std::shared_ptr<DVDLibrary>
makeDiscOfClips(BenchMainWindow &window, const QStringList &clips, QString *why)
{
    const QString music = musicBeside(clips, why);
    return music.isEmpty() ? nullptr : makeDisc(window, clips, music, why);
}

// Start and end, in seconds from the start of the run, of the jobs of one kind the conversion
// logged.
struct Span
{
    double begin = -1.0;
    double end = -1.0;
    void add(double from, double to)
    {
        begin = begin < 0 ? from : std::min(begin, from);
        end = std::max(end, to);
    }
    double length() const { return begin < 0 ? 0.0 : end - begin; }
};

// The conversion logs each finished job with its kind, its index and its time; the handler turns
// those lines into spans. Any thread.
struct JobLog
{
    std::mutex lock;
    QElapsedTimer clock;
    Span titles;
    Span menus;
    QStringList lines;
};
JobLog *jobLog = nullptr;

// Prints the jobs the conversion logged and the longest of them. Main thread, after the run.
void printJobs(const JobLog &log)
{
    static const QRegularExpression job(QStringLiteral("^(\\w+ \\d+) \\w+ in ([0-9.]+) s"));
    QString longest;
    double longestSeconds = -1.0;
    for (const QString &line : log.lines) {
        std::printf("  job %s\n", qPrintable(line));
        const auto match = job.match(line);
        if (match.hasMatch() && match.captured(2).toDouble() > longestSeconds) {
            longestSeconds = match.captured(2).toDouble();
            longest = match.captured(1);
        }
    }
    if (longestSeconds >= 0)
        std::printf("  longest job: %s, %.2f s\n", qPrintable(longest), longestSeconds);
}

void collectJobTimes(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    static const QRegularExpression job(
        QStringLiteral("^(title|menu) (\\d+) (succeeded|failed) in ([0-9.]+) s"));
    if (jobLog && context.category
        && std::strcmp(context.category, "discwright.app.production") == 0) {
        const auto match = job.match(message);
        if (match.hasMatch()) {
            std::lock_guard guard(jobLog->lock);
            const double end = double(jobLog->clock.nsecsElapsed()) / 1e9;
            const double begin = end - match.captured(4).toDouble();
            (match.captured(1) == u"title" ? jobLog->titles : jobLog->menus).add(begin, end);
            jobLog->lines << message
                                 + QStringLiteral(" (from %1 s to %2 s)")
                                       .arg(begin, 0, 'f', 2)
                                       .arg(end, 0, 'f', 2);
        } else if (message.contains(QLatin1String("title pictures kept"))
                   || message.contains(QLatin1String(" phases: "))
                   || message.contains(QLatin1String(" encoding threads"))) {
            // How many of the page's title pictures came from the titles' own decoding, what the
            // page did after its pictures (spumux), and the threads each job was given.
            std::lock_guard guard(jobLog->lock);
            jobLog->lines << message;
        }
        return;
    }
    if (type >= QtWarningMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// The authoring tools of a run of ours are started through links to discwright-bench-tool-peak
// (beside this program) in a tools folder (DISCWRIGHT_TOOLS_DIR): it runs the real tool and notes
// the tool's peak memory in "peaks.log" beside the link (the tools get an environment of their
// own, so the folder is the one thing they share with the run).
const char *const kToolNames[] = {"dvdauthor", "spumux", "mkisofs"};

// What the resident memory was made of at its highest reading: file pages (the program and its
// libraries) and anonymous pages, and of the allocator's, what it had handed out and what it held
// free in its arenas. A peak of handed-out memory is cut only by holding less; one of free arena
// pages, by giving them back or by fewer arenas. Main thread (the run's sampling timer).
struct PeakMemory
{
    long residentKb = 0;
    long fileKb = 0;
    long anonymousKb = 0;
    size_t handedOutBytes = 0;
    size_t freeInArenasBytes = 0;

    void sample()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return;
        long resident = 0;
        long file = 0;
        long anonymous = 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            const QList<QByteArray> words = line.simplified().split(' ');
            if (words.size() < 2)
                continue;
            if (words[0] == "VmRSS:")
                resident = words[1].toLong();
            else if (words[0] == "RssFile:")
                file = words[1].toLong();
            else if (words[0] == "RssAnon:")
                anonymous = words[1].toLong();
        }
        if (resident <= residentKb)
            return;
        residentKb = resident;
        fileKb = file;
        anonymousKb = anonymous;
        // Walks every arena under its lock: read only at a new highest reading, which comes
        // seldom once the run's jobs have started.
        const struct mallinfo2 info = mallinfo2();
        handedOutBytes = info.uordblks + info.hblkhd;
        freeInArenasBytes = info.fordblks;
    }

    void print() const
    {
        std::printf("at the resident peak (%.0f MB): %.0f MB of file pages (the program and its "
                    "libraries), %.0f MB anonymous; the allocator had %.0f MB handed out and "
                    "%.0f MB free in its arenas\n",
                    double(residentKb) / 1024.0,
                    double(fileKb) / 1024.0,
                    double(anonymousKb) / 1024.0,
                    double(handedOutBytes) / 1048576.0,
                    double(freeInArenasBytes) / 1048576.0);
    }
};

// The largest peak memory of the tools the run started, in kB (they run one after another).
long toolsPeakKb(const QString &log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    long peak = 0;
    for (const QByteArray &line : file.readAll().split('\n'))
        peak = std::max(peak, line.split(' ').value(1).toLong());
    return peak;
}

// --run <folder|iso> <destination> <clip>...: one production of ours of the clips on the shipped
// page; with --project <package> in place of the clips, of the project saved there. Prints one
// "result" line.
int runOurs(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    LMFFMovie::initialize();
    const QString mode = QString::fromLocal8Bit(argv[2]);
    const QString destination = QString::fromLocal8Bit(argv[3]);
    QStringList clips;
    for (int i = 4; i < argc; ++i)
        clips << QString::fromLocal8Bit(argv[i]);

    DVDLibraryExtention::install(kResourcesFolder);
    platform::StringTable::install(
        platform::StringTable::fromFile(kResourcesFolder + QStringLiteral("/Localizable.plist")));
    auto window = std::make_shared<BenchMainWindow>();
    ControllerFunction::setMainWndController(window);
    QString why;
    std::shared_ptr<DVDLibrary> disc;
    if (clips.size() == 2 && clips[0] == u"--project") {
        const auto contents = ProjectPackage::readPackage(clips[1], &why);
        if (!contents) {
            std::fprintf(stderr, "cannot read the project: %s\n", qPrintable(why));
            return 1;
        }
        window->setContents(*contents);
        disc = Discwright::ProductionDiscModel::getDVDObj(*window);
    } else if (!(disc = makeDiscOfClips(*window, clips, &why))) {
        std::fprintf(stderr, "cannot build the disc: %s\n", qPrintable(why));
        return 1;
    }
    if (!disc) {
        std::fprintf(stderr, "the project gives no disc\n");
        return 1;
    }

    const QString tools = QFileInfo(destination).absolutePath() + QStringLiteral("/tools");
    QDir().mkpath(tools);
    for (const char *name : kToolNames) {
        const QString link = tools + u'/' + QString::fromLatin1(name);
        QFile::remove(link);
        QFile::link(QCoreApplication::applicationDirPath()
                        + QStringLiteral("/discwright-bench-tool-peak"),
                    link);
    }
    const QString toolLog = tools + QStringLiteral("/peaks.log");
    QFile::remove(toolLog);
    qputenv("DISCWRIGHT_TOOLS_DIR", QFile::encodeName(tools));

    JobLog log;
    jobLog = &log;
    QLoggingCategory::setFilterRules(QStringLiteral("discwright.app.production.debug=true"));
    qInstallMessageHandler(collectJobTimes);

    ConvertProgressWindowController controller;
    auto presenter = std::make_shared<BenchPresenter>();
    controller.setPresenter(presenter);
    // The production start's temporary folder: "temp" inside the chosen output folder.
    controller.setTempWorkPath(QFileInfo(destination).absolutePath() + QStringLiteral("/temp"));

    // The workflow's sub-steps, seen from the main thread as the progress timer sees them.
    QElapsedTimer clock;
    Span conversion;
    Span authoring;
    Span imaging;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const auto workflow = controller.workflow();
        const auto task = workflow ? workflow->task() : nullptr;
        const double now = double(clock.nsecsElapsed()) / 1e9;
        if (dynamic_cast<DVDVideoConversion *>(task.get()))
            conversion.add(now, now);
        else if (dynamic_cast<DVDFSMake *>(task.get()))
            authoring.add(now, now);
        else if (dynamic_cast<DVDImageMake *>(task.get()))
            imaging.add(now, now);
    });

    rusage selfBefore{};
    rusage childrenBefore{};
    getrusage(RUSAGE_SELF, &selfBefore);
    getrusage(RUSAGE_CHILDREN, &childrenBefore);
    clock.start();
    {
        std::lock_guard guard(log.lock);
        log.clock.start();
    }
    watch.start();
    bench::ThreadCpu threadCpu;
    threadCpu.sample();
    PeakMemory peakMemory;
    peakMemory.sample();
    QTimer sampler;
    sampler.setInterval(50);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        threadCpu.sample();
        peakMemory.sample();
    });
    sampler.start();
    // SIGTERM, SIGINT or SIGHUP cancel the run as the progress window's Cancel does: the run
    // removes its work folder and the process ends with 128 + the signal's number.
    int stoppedBy = 0;
    TerminationSignals signalsIn([&](int signalNumber) {
        stoppedBy = signalNumber;
        controller.cancel();
    });
    ProductionResult result;
    bool ended = false;
    QObject::connect(&controller,
                     &ConvertProgressWindowController::finished,
                     &controller,
                     [&](const ProductionResult &finished) {
                         result = finished;
                         ended = true;
                     });
    const bool started = mode == u"iso" ? controller.burnIsoName(disc, destination, QString())
                                        : controller.burnMedia(disc, destination);
    QEventLoop loop;
    while (started && !ended)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    watch.stop();
    sampler.stop();
    threadCpu.sample();
    const double wall = double(clock.nsecsElapsed()) / 1e9;
    rusage self{};
    rusage children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    qInstallMessageHandler(nullptr);
    jobLog = nullptr;

    if (stoppedBy != 0) {
        std::fprintf(stderr, "cancelled by signal %d\n", stoppedBy);
        return 128 + stoppedBy;
    }
    if (result.state != ProductionResult::State::Done || !QFileInfo::exists(destination)) {
        std::fprintf(stderr,
                     "the run failed: %s %s\n",
                     qPrintable(result.reason),
                     qPrintable(presenter->alerts.join(u"; ")));
        return 1;
    }
    const double cpu = seconds(self.ru_utime) - seconds(selfBefore.ru_utime)
                       + seconds(self.ru_stime) - seconds(selfBefore.ru_stime)
                       + seconds(children.ru_utime) - seconds(childrenBefore.ru_utime)
                       + seconds(children.ru_stime) - seconds(childrenBefore.ru_stime);
    printJobs(log);
    threadCpu.print(seconds(self.ru_utime) - seconds(selfBefore.ru_utime) + seconds(self.ru_stime)
                    - seconds(selfBefore.ru_stime));
    threadCpu.printTimeline();
    peakMemory.print();
    std::printf("result wall=%.3f conversion=%.3f titles=%.3f menus=%.3f dvdauthor=%.3f "
                "mkisofs=%.3f cpu=%.3f rss=%ld childrss=%ld\n",
                wall,
                conversion.length(),
                log.titles.length(),
                log.menus.length(),
                authoring.length(),
                imaging.length(),
                cpu,
                self.ru_maxrss,
                toolsPeakKb(toolLog));
    return 0;
}

// Before the application starts: a window process runs offscreen and keeps the program's own
// temporary root, runtime folder and settings beside path, away from the user's.
void keepWindowHomeBeside(const QString &path)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::keepHomeBeside(path);
}

// After the application started: the engine, the templates, the strings and a quiet desktop.
void startWindowProcess()
{
    QApplication::setApplicationName(QStringLiteral("Discwright"));
    LMFFMovie::initialize();
    DVDLibraryExtention::install(kResourcesFolder);
    platform::StringTable::install(
        platform::StringTable::fromFile(kResourcesFolder + QStringLiteral("/Localizable.plist")));
    bench::installQuietWorkspace();
}

// --prepare <package> <clip>...: the four-clip disc made the way a person makes it: a new project
// in the main window (offscreen) imports the clips with Add Video, the page gets the music and the
// disc the bit rate of the other runs, and the project is saved as a package at package.
int prepareThroughWindow(int argc, char **argv)
{
    const QString package = QString::fromLocal8Bit(argv[2]);
    keepWindowHomeBeside(package);
    QApplication app(argc, argv);
    startWindowProcess();
    QStringList clips;
    for (int i = 3; i < argc; ++i)
        clips << QString::fromLocal8Bit(argv[i]);
    QString why;
    const QString music = musicBeside(clips, &why);
    if (music.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }

    auto controller = std::make_shared<MainWindowController>();
    ControllerFunction::setMainWndController(controller);
    controller->newDocumentProject();
    controller->window()->show();
    bool imported = false;
    controller->sourceController()->importFiles(clips, [&] { imported = true; });
    if (!processEventsUntil(
            [&] { return imported && !controller->sourceController()->isImporting(); }, 120000)) {
        std::fprintf(stderr, "the import did not end\n");
        return 1;
    }
    const DVDMenuRef page = controller->dvd()->menus().value(0);
    if (!page || DVDMenuExtention::titleItems(*page).size() != clips.size()) {
        std::fprintf(stderr, "the page does not show the %lld titles\n", qint64(clips.size()));
        return 1;
    }
    controller->project()->setDvdBitrate(4000);
    page->setMusic(MediaData::mediaDataWithPath(music));
    ProjectContents contents{
        controller->dvd(), controller->tempDataArray(), controller->tempDvdData()};
    const auto snapshot = ProjectPackage::takeSnapshot(contents, QString(), &why);
    PackageWriteReport report;
    if (!snapshot
        || !ProjectPackage::writePackage(
            *snapshot, package, ProjectPackage::WriteMode::Replace, &report, &why)) {
        std::fprintf(stderr, "cannot save the project: %s\n", qPrintable(why));
        return 1;
    }
    ControllerFunction::setMainWndController(nullptr);
    return 0;
}

// A figure of /proc/self/status in kB ("VmRSS:", "VmHWM:"); 0 when it cannot be read.
long statusKb(const char *field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// --window <destination> --project <package> [runs]: the project saved at package, opened in the main
// window (offscreen); the burn sheet's Start writes a DVD-Video folder. Timed from Start to the
// run's end; prints one "result" line like --run. With runs, produces the disc that many times in
// the one window, printing the resident memory before each Start, at the run's peak and after it.
int runThroughWindow(int argc, char **argv)
{
    const QString destination = QString::fromLocal8Bit(argv[2]);
    const QString package = QString::fromLocal8Bit(argv[4]);
    const int runs = argc > 5 ? std::max(1, std::atoi(argv[5])) : 1;
    keepWindowHomeBeside(destination);
    QApplication app(argc, argv);
    startWindowProcess();
    QString why;
    const auto contents = ProjectPackage::readPackage(package, &why);
    if (!contents) {
        std::fprintf(stderr, "cannot read the project: %s\n", qPrintable(why));
        return 1;
    }

    auto controller = std::make_shared<MainWindowController>();
    ControllerFunction::setMainWndController(controller);
    controller->setProject(contents->dvd, contents->tempDataArray, contents->tempDvdData);
    controller->setPackagePath(package);
    controller->window()->show();
    // DISCWRIGHT_BENCH_SHOTS names a folder for pictures of the window and of the run's progress.
    const QString shots = qEnvironmentVariable("DISCWRIGHT_BENCH_SHOTS");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        controller->window()->grab().save(shots + QStringLiteral("/window-four-clips.png"));
    }

    for (int run = 1; run <= runs; ++run) {
        if (run > 1) {
            QFile::remove(destination);
            QDir(QFileInfo(destination).absolutePath() + u'/'
                 + QFileInfo(destination).completeBaseName())
                .removeRecursively();
        }
        // The peak of this run alone.
        {
            QFile clear(QStringLiteral("/proc/self/clear_refs"));
            if (clear.open(QIODevice::WriteOnly))
                clear.write("5");
        }
        const long beforeKb = statusKb("VmRSS:");
        JobLog log;
        jobLog = &log;
        QLoggingCategory::setFilterRules(QStringLiteral("discwright.app.production.debug=true"));
        qInstallMessageHandler(collectJobTimes);

        controller->burnButtonAction();
        BurnSettingWindow *sheet = controller->burnSettingWindow();
        if (!processEventsUntil([&] { return sheet->isVisible(); }, 10000)) {
            std::fprintf(stderr, "the burn sheet did not open\n");
            return 1;
        }
        // An ".iso" destination asks the sheet for an ISO image, any other for a DVD folder.
        sheet->burnType()->button(destination.endsWith(QStringLiteral(".iso")) ? 3 : 1)->click();
        sheet->tvStandardType()->button(1)->click();
        sheet->dvdNameField()->setText(QFileInfo(destination).completeBaseName());
        controller->setSelectedOutputFolder(QFileInfo(destination).absolutePath());
        if (!sheet->startButton()->isEnabled()) {
            std::fprintf(stderr,
                         "the burn sheet does not start: %s\n",
                         qPrintable(controller->statusString()));
            return 1;
        }
        rusage selfBefore{};
        rusage childrenBefore{};
        getrusage(RUSAGE_SELF, &selfBefore);
        getrusage(RUSAGE_CHILDREN, &childrenBefore);
        QElapsedTimer clock;
        clock.start();
        {
            std::lock_guard guard(log.lock);
            log.clock.start();
        }
        bench::ThreadCpu threadCpu;
        QTimer sampler;
        sampler.setInterval(50);
        QObject::connect(&sampler, &QTimer::timeout, [&] { threadCpu.sample(); });
        sampler.start();
        sheet->startButton()->click();
        // Start copies the project for the run on the main thread before the run begins.
        const double started = double(clock.nsecsElapsed()) / 1e9;
        ConvertProgressWindowController *progress = controller->convertProgressWindowController();
        // An alert of the run (a failure, a full disk) is answered with its default button, as
        // nobody sits at an offscreen window; its text says why the run failed.
        QStringList alerts;
        bool progressShot = shots.isEmpty();
        processEventsUntil(
            [&] {
                if (!progressShot && clock.elapsed() > 3000
                    && controller->progressWindow()->window()->isVisible()) {
                    controller->progressWindow()->window()->grab().save(
                        shots + QStringLiteral("/progress-four-clips.png"));
                    progressShot = true;
                }
                bench::answerAlerts(alerts);
                return !progress->isRunning();
            },
            3600 * 1000);
        sampler.stop();
        threadCpu.sample();
        const double wall = double(clock.nsecsElapsed()) / 1e9;
        rusage self{};
        rusage children{};
        getrusage(RUSAGE_SELF, &self);
        getrusage(RUSAGE_CHILDREN, &children);
        qInstallMessageHandler(nullptr);
        jobLog = nullptr;
        const ProductionResult result = controller->lastProductionRequest().result;
        if (result.state != ProductionResult::State::Done) {
            std::fprintf(stderr,
                         "the run failed: %s %s\n",
                         qPrintable(result.reason),
                         qPrintable(alerts.join(u"; ")));
            return 1;
        }
        const double cpu = seconds(self.ru_utime) - seconds(selfBefore.ru_utime)
                           + seconds(self.ru_stime) - seconds(selfBefore.ru_stime)
                           + seconds(children.ru_utime) - seconds(childrenBefore.ru_utime)
                           + seconds(children.ru_stime) - seconds(childrenBefore.ru_stime);
        printJobs(log);
        threadCpu.print(seconds(self.ru_utime) - seconds(selfBefore.ru_utime)
                        + seconds(self.ru_stime) - seconds(selfBefore.ru_stime));
        std::printf("result wall=%.3f start=%.3f titles=%.3f menus=%.3f cpu=%.3f rss=%ld\n",
                    wall,
                    started,
                    log.titles.length(),
                    log.menus.length(),
                    cpu,
                    self.ru_maxrss);
        const long peakKb = statusKb("VmHWM:");
        // The clip stills the window asked for wait while a run has the machine; they are made
        // once it ends, and what they decode is theirs, not the run's: the figure is read once they
        // are made, as a person would find the window a few seconds later.
        ClipPreviewMaker &stills = ClipPreviewMaker::shared();
        const quint64 stillsBefore = stills.picturesMade();
        QElapsedTimer stillsClock;
        stillsClock.start();
        processEventsUntil([&] { return stills.pendingCount() == 0; }, 60000);
        if (stills.picturesMade() != stillsBefore)
            std::printf("  stills made after run %d: %llu, in %.1f s\n",
                        run,
                        static_cast<unsigned long long>(stills.picturesMade() - stillsBefore),
                        double(stillsClock.elapsed()) / 1000.0);
        // What the window holds once the run's ends are tidied: its deferred deletions done.
        processEventsUntil([] { return false; }, 1000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const long afterKb = statusKb("VmRSS:");
        // Live data or the allocator's keep: what malloc holds in use against what it holds,
        // and what is left once it gives back all it can.
        const struct mallinfo2 heap = mallinfo2();
        malloc_trim(0);
        std::printf("memory of run %d in the window: %.0f MB before Start, peak %.0f MB, %.0f MB "
                    "after the run (malloc: %.0f MB in use of %.0f MB held), %.0f MB after "
                    "malloc_trim(0)\n",
                    run,
                    megabytes(beforeKb),
                    megabytes(peakKb),
                    megabytes(afterKb),
                    double(heap.uordblks + heap.hblkhd) / 1048576.0,
                    double(heap.arena + heap.hblkhd) / 1048576.0,
                    megabytes(statusKb("VmRSS:")));
        std::fflush(stdout);
    }
    ControllerFunction::setMainWndController(nullptr);
    return 0;
}

// What one run of ours reported, read back from its output.
struct OursRun
{
    bool ok = false;
    QHash<QString, double> figures;
    double figure(const char *key) const { return figures.value(QString::fromLatin1(key)); }
};

// mode "folder" or "iso" runs --run, "window" runs --window.
// Writes the files of the run before out to disk, so that each run starts on a machine that is
// not still writing back what the one before it made (and deleted).
void settleDisk()
{
    ::sync();
}

OursRun startOurs(const QString &mode, const QString &destination, const QStringList &clips)
{
    settleDisk();
    OursRun run;
    const QString log
        = QFileInfo(destination).absolutePath() + QStringLiteral("/ours-%1.log").arg(mode);
    QFile::remove(log);
    QStringList command{QCoreApplication::applicationFilePath()};
    if (mode.startsWith(QStringLiteral("window")))
        command << QStringLiteral("--window") << destination;
    else
        command << QStringLiteral("--run") << mode << destination;
    command += clips;
    // "window3": three runs in one window.
    if (mode == u"window3")
        command << QStringLiteral("3");
    const std::vector<Usage> usage = runAll({command}, log);
    QFile file(log);
    file.open(QIODevice::ReadOnly);
    const QString output = QString::fromLocal8Bit(file.readAll());
    for (const QString &line : output.split(u'\n')) {
        if (!line.startsWith(QStringLiteral("result "))) {
            if (!line.trimmed().isEmpty())
                std::printf("  %s\n", qPrintable(line.trimmed()));
            continue;
        }
        for (const QString &pair : line.mid(7).split(u' ', Qt::SkipEmptyParts)) {
            const qsizetype equals = pair.indexOf(u'=');
            if (equals > 0)
                run.figures.insert(pair.left(equals), pair.mid(equals + 1).toDouble());
        }
    }
    run.ok = usage.front().ok && run.figures.contains(QStringLiteral("wall"));
    return run;
}

void printOurs(const char *name, const OursRun &run)
{
    const double wall = run.figure("wall");
    std::printf("ours %s: total %.2f s (conversion %.2f s: titles %.2f s, menus %.2f s, at once; "
                "dvdauthor %.2f s; mkisofs %.2f s); CPU %.2f cores; peak RSS %.0f MB, tools %.0f "
                "MB\n",
                name,
                wall,
                run.figure("conversion"),
                run.figure("titles"),
                run.figure("menus"),
                run.figure("dvdauthor"),
                run.figure("mkisofs"),
                run.figure("cpu") / std::max(wall, 0.001),
                megabytes(long(run.figure("rss"))),
                megabytes(long(run.figure("childrss"))));
}

// --- The reference --------------------------------------------------------------------------------

struct ReferenceRun
{
    bool ok = false;
    double titles = 0.0;
    double titlesCpu = 0.0;
    double authoring = 0.0;
    double imaging = 0.0;
    double cpu = 0.0;
    long peakRssKb = 0;
    QString folder;
    QString image;
};

// filters, when given, holds one video filter per clip, put before the DVD target's own.
ReferenceRun
runReference(const QString &dir, const QStringList &clips, const QStringList &filters = {})
{
    settleDisk();
    ReferenceRun run;
    const QString log = dir + QStringLiteral("/reference.log");
    QFile::remove(log);
    QStringList streams;
    std::vector<QStringList> encodes;
    for (qsizetype i = 0; i < clips.size(); ++i) {
        const QString stream = dir + QStringLiteral("/reference_title%1.mpg").arg(i);
        QFile::remove(stream);
        streams << stream;
        const QStringList filter = filters.isEmpty()
                                       ? QStringList()
                                       : QStringList{QStringLiteral("-vf"), filters.value(i)};
        encodes.push_back(
            QStringList{"ffmpeg", "-y", "-hide_banner", "-loglevel", "error", "-i", clips[i]}
            + filter
            + QStringList{
                "-target", "pal-dvd", "-aspect", "16:9", "-b:v", "4000k", "-ac", "2", stream});
    }
    const std::vector<Usage> encoded = runAll(encodes, log);
    long concurrentRss = 0;
    for (const Usage &usage : encoded) {
        run.titles = std::max(run.titles, usage.wall);
        run.titlesCpu += usage.cpu;
        run.cpu += usage.cpu;
        concurrentRss += usage.maxRssKb;
        if (!usage.ok)
            return run;
    }
    run.peakRssKb = concurrentRss;

    run.folder = dir + QStringLiteral("/reference.dvdmedia");
    QDir(run.folder).removeRecursively();
    QString pgcs;
    for (const QString &stream : std::as_const(streams))
        pgcs += QStringLiteral("<pgc><vob file=\"%1\"/></pgc>").arg(stream);
    const QString xml = dir + QStringLiteral("/reference_author.xml");
    QFile author(xml);
    author.open(QIODevice::WriteOnly | QIODevice::Truncate);
    author.write(QStringLiteral("<dvdauthor dest=\"%1\"><vmgm/><titleset><titles>"
                                "<video format=\"pal\" aspect=\"16:9\"/>%2</titles></titleset>"
                                "</dvdauthor>\n")
                     .arg(run.folder, pgcs)
                     .toUtf8());
    author.close();
    const Usage authored = runAll({{"dvdauthor", "-x", xml}}, log).front();
    run.authoring = authored.wall;
    run.cpu += authored.cpu;
    run.peakRssKb = std::max(run.peakRssKb, authored.maxRssKb);
    if (!authored.ok)
        return run;

    run.image = dir + QStringLiteral("/reference.iso");
    QFile::remove(run.image);
    const Usage imaged
        = runAll({{"mkisofs", "-dvd-video", "-V", "My DVD", "-o", run.image, run.folder}}, log)
              .front();
    run.imaging = imaged.wall;
    run.cpu += imaged.cpu;
    run.peakRssKb = std::max(run.peakRssKb, imaged.maxRssKb);
    run.ok = imaged.ok;
    return run;
}

// This machine's speed drifts by a third within minutes, so the two sides are also shown pair by
// pair: each run of ours is followed by a reference run. The CPU-s show each side's work whatever
// the drift.
void printPair(const char *which, const OursRun &ours, const ReferenceRun &reference)
{
    std::printf("hd-mix %s pair: ours %.2f s and %.1f CPU-s, reference titles %.2f s and %.1f "
                "CPU-s, ratio %.2f\n",
                which,
                ours.figure("wall"),
                ours.figure("cpu"),
                reference.titles,
                reference.titlesCpu,
                ours.figure("wall") / std::max(reference.titles, 0.001));
}

// --- Quality --------------------------------------------------------------------------------------

// The title VOBs of the first title set of a DVD-Video folder, in order.
QStringList titleVobs(const QString &folder)
{
    QStringList vobs;
    for (int part = 1; part <= 9; ++part) {
        const QString vob = folder + QStringLiteral("/VIDEO_TS/VTS_01_%1.VOB").arg(part);
        if (QFileInfo::exists(vob))
            vobs << vob;
    }
    return vobs;
}

// Copies the first title set's title VOBs out of an image into folder/VIDEO_TS.
bool extractVobs(const QString &image, const QString &folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + QStringLiteral("/VIDEO_TS"));
    bool any = false;
    for (int part = 1; part <= 9; ++part) {
        const QString name = QStringLiteral("VTS_01_%1.VOB").arg(part);
        const QString target = folder + QStringLiteral("/VIDEO_TS/") + name;
        const QString command
            = QStringLiteral("isoinfo -i '%1' -x '/VIDEO_TS/%2;1' > '%3'").arg(image, name, target);
        runProgram(QStringLiteral("sh"), {"-c", command}, nullptr);
        if (QFileInfo(target).size() > 0)
            any = true;
        else
            QFile::remove(target);
    }
    return any;
}

// The ffmpeg program's SSIM of the first seconds of the title VOBs (the first title) against the
// source scaled with lanczos to the DVD frame.
QStringList ssimCommand(const QStringList &vobs, const QString &source, int seconds)
{
    return {"ffmpeg",
            "-hide_banner",
            "-nostats",
            "-t",
            QString::number(seconds),
            "-i",
            QStringLiteral("concat:") + vobs.join(u'|'),
            "-i",
            source,
            "-lavfi",
            QStringLiteral("[0:v]setpts=PTS-STARTPTS,setsar=64/45[dist];"
                           "[1:v]setpts=PTS-STARTPTS,scale=720:576:flags=lanczos,setsar=64/45[ref];"
                           "[dist][ref]ssim=shortest=1"),
            "-f",
            "null",
            "-"};
}

double readSsim(const QString &log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QString output = QString::fromLocal8Bit(file.readAll());
    static const QRegularExpression average(QStringLiteral("SSIM .*All:([0-9.]+)"));
    const auto match = average.match(output);
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

// SSIM of each set of VOBs against source, computed at once, each with a log of its own.
std::vector<double> ssimOf(const std::vector<QStringList> &vobSets,
                           const QString &source,
                           int seconds,
                           const QString &dir)
{
    std::vector<QString> logs;
    for (size_t i = 0; i < vobSets.size(); ++i) {
        logs.push_back(dir + QStringLiteral("/ssim-%1.log").arg(i));
        QFile::remove(logs.back());
    }
    std::vector<std::thread> threads;
    for (size_t i = 0; i < vobSets.size(); ++i) {
        if (!vobSets[i].isEmpty())
            threads.emplace_back(
                [&, i] { runAll({ssimCommand(vobSets[i], source, seconds)}, logs[i]); });
    }
    for (auto &thread : threads)
        thread.join();
    std::vector<double> values;
    for (const QString &log : logs)
        values.push_back(readSsim(log));
    return values;
}

// --- A person's four clips -------------------------------------------------------------------------

// The four ordinary clips of a person's disc, made once with the ffmpeg program and kept: a 40 s
// 1920x1080 H.264 phone clip turned by its display matrix (90), a 30 s 640x480 MPEG-4 AVI, a 25 s
// 1280x720 HEVC MKV with two audio tracks and a 5.5 s clip. Empty with *why when one fails.
QStringList fourClips(QString *why)
{
    const QString dir = benchDir() + QStringLiteral("/four-clips");
    QDir().mkpath(dir);
    struct Recipe
    {
        const char *name;
        QStringList args;
        // The display matrix's turn, in degrees; 0 for none. Encoding drops the tag, so the
        // turn is put on by a stream copy after the encode.
        int turn = 0;
    };
    const QStringList tone{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000"};
    const QStringList lowTone{"-f", "lavfi", "-i", "sine=frequency=220:sample_rate=48000"};
    const Recipe recipes[] = {
        {"phone-turned.mp4",
         QStringList{"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30"} + tone
             + QStringList{"-t",
                           "40",
                           "-c:v",
                           "libx264",
                           "-preset",
                           "veryfast",
                           "-pix_fmt",
                           "yuv420p",
                           "-c:a",
                           "aac"},
         90},
        {"camcorder.avi",
         QStringList{"-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25"} + tone
             + QStringList{"-t", "30", "-c:v", "mpeg4", "-q:v", "3", "-c:a", "pcm_s16le"}},
        {"two-languages.mkv",
         QStringList{"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25"} + tone + lowTone
             + QStringList{"-t",
                           "25",
                           "-map",
                           "0:v",
                           "-map",
                           "1:a",
                           "-map",
                           "2:a",
                           "-c:v",
                           "libx265",
                           "-preset",
                           "ultrafast",
                           "-pix_fmt",
                           "yuv420p",
                           "-c:a",
                           "aac"}},
        {"short.mp4",
         QStringList{"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25"} + tone
             + QStringList{"-t",
                           "5.5",
                           "-c:v",
                           "libx264",
                           "-preset",
                           "veryfast",
                           "-pix_fmt",
                           "yuv420p",
                           "-c:a",
                           "aac"}},
    };
    QStringList clips;
    for (const Recipe &recipe : recipes) {
        const QString path = dir + u'/' + QString::fromLatin1(recipe.name);
        if (!bench::makeOnce(path, recipe.args, recipe.turn, why))
            return {};
        clips << path;
    }
    return clips;
}

void printReference(const ReferenceRun &run)
{
    std::printf("reference four clips: titles %.2f s (four at once), dvdauthor %.2f s; peak RSS of "
                "the four encoders together %.0f MB\n",
                run.titles,
                run.authoring,
                megabytes(run.peakRssKb));
}

void printLongReference(const ReferenceRun &run)
{
    const double total = run.titles + run.authoring + run.imaging;
    std::printf("reference: total %.2f s (titles %.2f s, both at once; dvdauthor %.2f s; mkisofs "
                "%.2f s); CPU %.2f cores; peak RSS of the tools %.0f MB\n",
                total,
                run.titles,
                run.authoring,
                run.imaging,
                run.cpu / std::max(total, 0.001),
                megabytes(run.peakRssKb));
}

// The four-clip disc: ours (the moving menu included) against the four DVD-target runs of the
// ffmpeg program at once plus dvdauthor (no menu). False when a run failed.
bool benchFourClips(const QString &dir)
{
    QString why;
    const QStringList clips = fourClips(&why);
    if (clips.isEmpty()) {
        std::fprintf(stderr, "cannot make the four clips: %s\n", qPrintable(why));
        return false;
    }
    // The disc as a person makes it in the main window, saved once for every run.
    const QString package = dir + QStringLiteral("/four-clips.dwproj");
    if (!runProgram(QCoreApplication::applicationFilePath(),
                    QStringList{QStringLiteral("--prepare"), package} + clips,
                    &why)) {
        std::fprintf(stderr, "cannot make the four-clip project: %s\n", qPrintable(why));
        return false;
    }
    const QStringList project{QStringLiteral("--project"), package};
    const QString folder = dir + QStringLiteral("/ours-four.dvdmedia");
    // A shared machine drifts over a minute: ours and the reference take turns twice, and each
    // side's figure is the mean of its two runs. The window's run sits between the production's
    // runs it is held against.
    const OursRun ours = startOurs(QStringLiteral("folder"), folder, project);
    if (ours.ok)
        printOurs("four-clip folder", ours);
    QDir(folder).removeRecursively();
    const ReferenceRun reference = runReference(dir, clips);
    if (reference.ok)
        printReference(reference);
    const QString windowFolder = dir + QStringLiteral("/Window.dvdmedia");
    const OursRun window = startOurs(QStringLiteral("window"), windowFolder, project);
    if (window.ok)
        std::printf("ours four-clip folder through the window: total %.2f s (Start's copy of "
                    "the project %.2f s; titles %.2f s, menus %.2f s, at once); CPU %.2f cores; "
                    "peak RSS %.0f MB\n",
                    window.figure("wall"),
                    window.figure("start"),
                    window.figure("titles"),
                    window.figure("menus"),
                    window.figure("cpu") / std::max(window.figure("wall"), 0.001),
                    megabytes(long(window.figure("rss"))));
    QDir(QFileInfo(windowFolder).absolutePath() + QStringLiteral("/Window")).removeRecursively();
    QDir(dir + QStringLiteral("/window-home")).removeRecursively();
    const OursRun again = startOurs(QStringLiteral("folder"), folder, project);
    if (again.ok)
        printOurs("four-clip folder again", again);
    QDir(folder).removeRecursively();
    const ReferenceRun referenceAgain = runReference(dir, clips);
    if (referenceAgain.ok)
        printReference(referenceAgain);
    if (!ours.ok || !window.ok || !again.ok || !reference.ok || !referenceAgain.ok) {
        std::fprintf(stderr, "a four-clip run failed (see the logs in %s)\n", qPrintable(dir));
        return false;
    }
    const double oursMean = (ours.figure("wall") + again.figure("wall")) / 2;
    const double referenceMean = (reference.titles + reference.authoring + referenceAgain.titles
                                  + referenceAgain.authoring)
                                 / 2;
    std::printf("bench production-four-clips: ours %.2f s, reference %.2f s, ratio %.2f, peak RSS "
                "%.0f MB (at most 400)\n",
                oursMean,
                referenceMean,
                oursMean / referenceMean,
                megabytes(long(std::max(ours.figure("rss"), again.figure("rss")))));
    std::printf("bench production-four-clips window: ours %.2f s, reference %.2f s, ratio %.2f\n",
                window.figure("wall"),
                oursMean,
                window.figure("wall") / std::max(oursMean, 0.001));
    QDir(reference.folder).removeRecursively();
    return true;
}

// --- The footage people bring ----------------------------------------------------------------------

// One clip of the high-resolution mix and how the disc places it in the 16:9 PAL frame.
struct MixClip
{
    QString path;
    // Width in the 720x576 frame (the height is always 576): a portrait or 4:3 picture is
    // pillarboxed.
    int placedWidth = 720;
    // Interlaced: compared field by field.
    bool interlaced = false;
};

// Five clips of the kinds people bring, 3.7 minutes in all, made once with the ffmpeg program
// and kept: a 1080p30 phone clip turned by its display matrix (90), a 1080p50 camera MPEG-TS
// (libx264 with its adaptive B-frames) with AC-3, an interlaced PAL MPEG-2 tape transfer, a 20 s
// 4K HEVC clip and a VP9/Opus web clip. Empty with *why when one fails.
std::vector<MixClip> hdMixClips(QString *why)
{
    const QString dir = benchDir() + QStringLiteral("/hd-mix");
    QDir().mkpath(dir);
    struct Recipe
    {
        const char *name;
        QStringList args;
        int turn = 0;
        int placedWidth = 720;
        bool interlaced = false;
    };
    const QStringList tone{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000"};
    const Recipe recipes[] = {
        {"phone-turned.mp4",
         QStringList{"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30"} + tone
             + QStringList{"-t",
                           "50",
                           "-c:v",
                           "libx264",
                           "-preset",
                           "veryfast",
                           "-pix_fmt",
                           "yuv420p",
                           "-c:a",
                           "aac"},
         90,
         // 9:16 in a 16:9 frame: 576 * 9 / 16 square pixels, 64/45 wide each.
         228},
        {"camera-1080p50.ts",
         QStringList{"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=50"} + tone
             + QStringList{"-t",
                           "60",
                           "-c:v",
                           "libx264",
                           "-preset",
                           "veryfast",
                           "-pix_fmt",
                           "yuv420p",
                           "-c:a",
                           "ac3",
                           "-b:a",
                           "192k",
                           "-f",
                           "mpegts"}},
        {"tape-pal.mpg",
         QStringList{
             "-f", "lavfi", "-i", "testsrc2=size=720x576:rate=50,tinterlace=mode=interleave_top"}
             + tone
             + QStringList{"-t",
                           "50",
                           "-c:v",
                           "mpeg2video",
                           "-b:v",
                           "8000k",
                           "-flags",
                           "+ildct+ilme",
                           "-top",
                           "1",
                           "-aspect",
                           "4:3",
                           "-c:a",
                           "mp2",
                           "-b:a",
                           "224k",
                           "-f",
                           "vob"},
         0,
         // 4:3 in a 16:9 frame.
         540,
         true},
        {"uhd-hevc.mp4",
         QStringList{"-f", "lavfi", "-i", "testsrc2=size=3840x2160:rate=25"} + tone
             + QStringList{"-t",
                           "20",
                           "-c:v",
                           "libx265",
                           "-preset",
                           "ultrafast",
                           "-tag:v",
                           "hvc1",
                           "-pix_fmt",
                           "yuv420p",
                           "-c:a",
                           "aac"}},
        {"web-vp9.webm",
         QStringList{"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30"} + tone
             + QStringList{"-t",
                           "40",
                           "-c:v",
                           "libvpx-vp9",
                           "-deadline",
                           "realtime",
                           "-cpu-used",
                           "8",
                           "-b:v",
                           "2000k",
                           "-c:a",
                           "libopus"}},
    };
    std::vector<MixClip> clips;
    for (const Recipe &recipe : recipes) {
        const QString path = dir + u'/' + QString::fromLatin1(recipe.name);
        if (!bench::makeOnce(path, recipe.args, recipe.turn, why))
            return {};
        clips.push_back({path, recipe.placedWidth, recipe.interlaced});
    }
    return clips;
}

// The source placed as the disc places it: turned by its display matrix (the ffmpeg program
// does that itself), 25 pictures a second, scaled and padded into the 16:9 PAL frame. The fps
// filter takes, for each disc picture, the source picture nearest to its start; with onScreen,
// the one on screen at its start, as our titles take it (round=up, after the times start at 0):
// for a 30 fps clip the two differ in two of every five pictures, and the moving parts of those
// cost SSIM that no placement, scaling or coding explains.
QString placement(const MixClip &clip, bool onScreen = false)
{
    return QStringLiteral(
               "fps=25%1,scale=%2:576:flags=lanczos,pad=720:576:(ow-iw)/2:0,setsar=64/45")
        .arg(onScreen ? QStringLiteral(":round=up") : QString())
        .arg(clip.placedWidth);
}

// The sector ranges of each title's cells in its title set's VOBs, read with lsdvd from a
// DVD-Video folder or image; one list per title, in the disc's order.
std::vector<std::vector<std::pair<qint64, qint64>>> titleCells(const QString &disc)
{
    // Only lsdvd's Python form gives the cells' sectors: a track's "'vts_id'" line comes before
    // its cells.
    QProcess lsdvd;
    lsdvd.start(QStringLiteral("lsdvd"), {QStringLiteral("-d"), QStringLiteral("-Oy"), disc});
    lsdvd.waitForFinished(60000);
    static const QRegularExpression sector(QStringLiteral("'(first|last)_sector' : (\\d+)"));
    std::vector<std::vector<std::pair<qint64, qint64>>> titles;
    qint64 first = -1;
    for (const QByteArray &line : lsdvd.readAllStandardOutput().split('\n')) {
        if (line.contains("'vts_id'")) {
            titles.emplace_back();
            continue;
        }
        const auto match = sector.match(QString::fromLatin1(line));
        if (!match.hasMatch() || titles.empty())
            continue;
        if (match.captured(1) == u"first")
            first = match.captured(2).toLongLong();
        else if (first >= 0)
            titles.back().emplace_back(first, match.captured(2).toLongLong());
    }
    return titles;
}

// Copies the cells' sectors out of the title VOBs (one run of sectors over all of them) into one
// program stream per title at dir/title<n>.mpg; the files' paths.
QStringList splitTitles(const QStringList &vobs,
                        const std::vector<std::vector<std::pair<qint64, qint64>>> &titles,
                        const QString &dir)
{
    QStringList files;
    std::vector<qint64> starts;
    qint64 at = 0;
    for (const QString &vob : vobs) {
        starts.push_back(at);
        at += QFileInfo(vob).size() / 2048;
    }
    for (size_t t = 0; t < titles.size(); ++t) {
        const QString path = dir + QStringLiteral("/title%1.mpg").arg(t);
        QFile out(path);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        for (const auto &[first, last] : titles[t]) {
            for (qint64 sector = first; sector <= last;) {
                qsizetype part = qsizetype(starts.size()) - 1;
                while (part > 0 && starts[size_t(part)] > sector)
                    --part;
                QFile in(vobs[part]);
                if (!in.open(QIODevice::ReadOnly))
                    break;
                in.seek((sector - starts[size_t(part)]) * 2048);
                const qint64 partEnd = starts[size_t(part)] + in.size() / 2048 - 1;
                const qint64 count = std::min(last, partEnd) - sector + 1;
                if (count <= 0)
                    break;
                out.write(in.read(count * 2048));
                sector += count;
            }
        }
        files << path;
    }
    return files;
}

// SSIM of each title against its source placed as the disc places it (an interlaced clip field
// by field), all at once; -1 for a title that could not be measured.
std::vector<double> mixSsim(const QStringList &titles,
                            const std::vector<MixClip> &clips,
                            const QString &dir,
                            const QString &tag,
                            bool onScreen = false)
{
    std::vector<QString> logs;
    std::vector<std::thread> threads;
    for (size_t i = 0; i < clips.size(); ++i) {
        logs.push_back(dir + QStringLiteral("/ssim-%1-%2.log").arg(tag).arg(i));
        QFile::remove(logs.back());
        if (qsizetype(i) >= titles.size())
            continue;
        const QString fields
            = clips[i].interlaced ? QStringLiteral(",setfield=tff,separatefields") : QString();
        const QStringList command{
            "ffmpeg",
            "-hide_banner",
            "-nostats",
            "-i",
            titles[qsizetype(i)],
            "-i",
            clips[i].path,
            "-lavfi",
            QStringLiteral("[0:v]setpts=PTS-STARTPTS,setsar=64/45%1[dist];"
                           "[1:v]setpts=PTS-STARTPTS,%2%1[ref];[dist][ref]ssim=shortest=1")
                .arg(fields, placement(clips[i], onScreen)),
            "-f",
            "null",
            "-"};
        threads.emplace_back([command, log = logs.back()] { runAll({command}, log); });
    }
    for (auto &thread : threads)
        thread.join();
    std::vector<double> values;
    for (const QString &log : logs)
        values.push_back(readSsim(log));
    return values;
}

// The footage people bring: five clips to an ISO image with the moving menu, prepared through
// the window, against the five DVD-target runs of the ffmpeg program at once with the same
// placement (titles only, no menu), the two taking turns twice; and the same disc through the
// window, for its peak memory. False when a run failed.
bool benchHdMix(const QString &dir)
{
    QString why;
    const std::vector<MixClip> clips = hdMixClips(&why);
    if (clips.empty()) {
        std::fprintf(stderr, "cannot make the five clips: %s\n", qPrintable(why));
        return false;
    }
    QStringList paths;
    QStringList filters;
    for (const MixClip &clip : clips) {
        paths << clip.path;
        filters << placement(clip);
    }
    const QString package = dir + QStringLiteral("/hd-mix.dwproj");
    if (!runProgram(QCoreApplication::applicationFilePath(),
                    QStringList{QStringLiteral("--prepare"), package} + paths,
                    &why)) {
        std::fprintf(stderr, "cannot make the five-clip project: %s\n", qPrintable(why));
        return false;
    }
    const QStringList project{QStringLiteral("--project"), package};
    const QString image = dir + QStringLiteral("/ours-hd-mix.iso");
    const OursRun ours = startOurs(QStringLiteral("iso"), image, project);
    if (ours.ok)
        printOurs("hd-mix iso", ours);
    // The image of the first run is kept for the quality figures.
    const QString kept = dir + QStringLiteral("/ours-hd-mix-kept.iso");
    QFile::remove(kept);
    QFile::rename(image, kept);
    const ReferenceRun reference = runReference(dir, paths, filters);
    if (reference.ok)
        std::printf("reference hd-mix: titles %.2f s (five at once), dvdauthor %.2f s, mkisofs "
                    "%.2f s; peak RSS of the five encoders together %.0f MB\n",
                    reference.titles,
                    reference.authoring,
                    reference.imaging,
                    megabytes(reference.peakRssKb));
    const QString windowImage = dir + QStringLiteral("/Window.iso");
    const OursRun window = startOurs(QStringLiteral("window3"), windowImage, project);
    if (window.ok)
        std::printf("ours hd-mix iso through the window: total %.2f s (titles %.2f s, menus %.2f "
                    "s, at once; the last of three); CPU %.2f cores; peak RSS %.0f MB\n",
                    window.figure("wall"),
                    window.figure("titles"),
                    window.figure("menus"),
                    window.figure("cpu") / std::max(window.figure("wall"), 0.001),
                    megabytes(long(window.figure("rss"))));
    QFile::remove(windowImage);
    QDir(dir + QStringLiteral("/Window")).removeRecursively();
    QDir(dir + QStringLiteral("/window-home")).removeRecursively();
    const OursRun again = startOurs(QStringLiteral("iso"), image, project);
    if (again.ok)
        printOurs("hd-mix iso again", again);
    QFile::remove(image);
    // The reference's streams of the first run are kept for the quality figures.
    QStringList referenceTitles;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString from = dir + QStringLiteral("/reference_title%1.mpg").arg(i);
        const QString to = dir + QStringLiteral("/reference-kept%1.mpg").arg(i);
        QFile::remove(to);
        QFile::rename(from, to);
        referenceTitles << to;
    }
    const ReferenceRun referenceAgain = runReference(dir, paths, filters);
    if (referenceAgain.ok)
        std::printf("reference hd-mix again: titles %.2f s (five at once)\n",
                    referenceAgain.titles);
    if (!ours.ok || !window.ok || !again.ok || !reference.ok || !referenceAgain.ok) {
        std::fprintf(stderr, "an hd-mix run failed (see the logs in %s)\n", qPrintable(dir));
        return false;
    }

    const QString vobs = dir + QStringLiteral("/ours-hd-mix-vobs");
    extractVobs(kept, vobs);
    const QStringList oursTitles = splitTitles(titleVobs(vobs), titleCells(kept), vobs);
    // Each side against the source pictures it shows: ours the one on screen at each picture's
    // start, the reference the fps filter's nearest; ours against the nearest beside it.
    const std::vector<double> oursSsim
        = mixSsim(oursTitles, clips, dir, QStringLiteral("ours"), true);
    const std::vector<double> oursNearestSsim
        = mixSsim(oursTitles, clips, dir, QStringLiteral("ours-nearest"));
    const std::vector<double> referenceSsim
        = mixSsim(referenceTitles, clips, dir, QStringLiteral("reference"));

    printPair("first", ours, reference);
    printPair("second", again, referenceAgain);
    const double oursMean = (ours.figure("wall") + again.figure("wall")) / 2;
    const double referenceMean = (reference.titles + referenceAgain.titles) / 2;
    std::printf("bench production-hd-mix: ours %.2f s, reference %.2f s, ratio %.2f, peak RSS "
                "%.0f MB (at most 400); through the window %.0f MB\n",
                oursMean,
                referenceMean,
                oursMean / referenceMean,
                megabytes(long(std::max(ours.figure("rss"), again.figure("rss")))),
                megabytes(long(window.figure("rss"))));
    for (size_t i = 0; i < clips.size(); ++i)
        std::printf("  title %zu %s: SSIM %.4f vs %.4f%s (ours against the nearest source "
                    "pictures %.4f)\n",
                    i,
                    qPrintable(QFileInfo(clips[i].path).fileName()),
                    oursSsim[i],
                    referenceSsim[i],
                    clips[i].interlaced ? " (field by field)" : "",
                    oursNearestSsim[i]);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 5 && std::strcmp(argv[1], "--run") == 0)
        return runOurs(argc, argv);
    if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "--window") == 0
        && std::strcmp(argv[3], "--project") == 0)
        return runThroughWindow(argc, argv);
    if (argc >= 4 && std::strcmp(argv[1], "--prepare") == 0)
        return prepareThroughWindow(argc, argv);

    QCoreApplication app(argc, argv);
    // dvdauthor takes the video standard of the title-less manager table from here.
    qputenv("VIDEO_FORMAT", "PAL");
    // `hd-mix` runs the footage people bring alone.
    if (argc >= 2 && std::strcmp(argv[1], "hd-mix") == 0) {
        const QString mixDir = benchDir() + QStringLiteral("/production-hd-mix");
        QDir(mixDir).removeRecursively();
        QDir().mkpath(mixDir);
        const bool ok = benchHdMix(mixDir);
        QDir(mixDir).removeRecursively();
        return ok ? 0 : 1;
    }
    // `four-clips` runs the person's disc alone.
    if (argc >= 2 && std::strcmp(argv[1], "four-clips") == 0) {
        const QString fourDir = benchDir() + QStringLiteral("/production-four");
        QDir(fourDir).removeRecursively();
        QDir().mkpath(fourDir);
        const bool ok = benchFourClips(fourDir);
        QDir(fourDir).removeRecursively();
        return ok ? 0 : 1;
    }
    // `two-titles` runs the two-title disc's folder and image alone.
    const bool twoTitlesOnly = argc >= 2 && std::strcmp(argv[1], "two-titles") == 0;
    QString error;
    QStringList longClips;
    QStringList shortClips;
    for (int variant = 0; variant < 2; ++variant) {
        longClips << bench::benchClip(kLongSeconds, variant, &error);
        shortClips << bench::benchClip(kShortSeconds, variant, &error);
    }
    if (longClips.contains(QString()) || shortClips.contains(QString())) {
        std::fprintf(stderr, "cannot make the benchmark files: %s\n", qPrintable(error));
        return 1;
    }
    const QString dir = benchDir() + QStringLiteral("/production");
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    std::printf("titles: %s, %s; load average before: ",
                qPrintable(longClips[0]),
                qPrintable(longClips[1]));
    {
        QFile loadavg(QStringLiteral("/proc/loadavg"));
        loadavg.open(QIODevice::ReadOnly);
        std::printf("%s\n", loadavg.readAll().trimmed().constData());
    }
    std::fflush(stdout);

    const QString oursFolder = dir + QStringLiteral("/ours.dvdmedia");
    const QString oursImage = dir + QStringLiteral("/ours.iso");
    const QString shortFolder = dir + QStringLiteral("/ours-60s.dvdmedia");
    // A shared machine drifts over a minute: the reference runs before and after ours, and its
    // figure is the mean of the two.
    const ReferenceRun before = runReference(dir, longClips);
    if (before.ok)
        printLongReference(before);
    const OursRun folder = startOurs(QStringLiteral("folder"), oursFolder, longClips);
    if (folder.ok)
        printOurs("folder", folder);
    const OursRun image = startOurs(QStringLiteral("iso"), oursImage, longClips);
    if (image.ok)
        printOurs("iso", image);
    const ReferenceRun reference = runReference(dir, longClips);
    if (reference.ok)
        printLongReference(reference);
    const OursRun shorter = startOurs(QStringLiteral("folder"), shortFolder, shortClips);
    if (shorter.ok)
        printOurs("folder of 60 s titles", shorter);
    QDir(shortFolder).removeRecursively();
    if (!folder.ok || !image.ok || !shorter.ok || !before.ok || !reference.ok) {
        std::fprintf(stderr, "a run failed (see the logs in %s)\n", qPrintable(dir));
        return 1;
    }
    const double referenceFolder
        = (before.titles + before.authoring + reference.titles + reference.authoring) / 2;
    const double referenceImage = referenceFolder + (before.imaging + reference.imaging) / 2;
    const double longRss = folder.figure("rss");
    const double shortRss = shorter.figure("rss");
    std::printf("peak RSS of the folder run: %.0f MB with 120 s titles, %.0f MB with 60 s titles, "
                "ratio %.2f\n",
                megabytes(long(longRss)),
                megabytes(long(shortRss)),
                longRss / std::max(shortRss, 1.0));

    const QString imageVobs = dir + QStringLiteral("/ours-iso-vobs");
    extractVobs(oursImage, imageVobs);
    const std::vector<double> ssim
        = ssimOf({titleVobs(oursFolder), titleVobs(imageVobs), titleVobs(reference.folder)},
                 longClips[0],
                 kLongSeconds,
                 dir);

    std::printf("bench production-folder: ours %.2f s, reference %.2f s, ratio %.2f, quality %.4f "
                "vs %.4f SSIM\n",
                folder.figure("wall"),
                referenceFolder,
                folder.figure("wall") / referenceFolder,
                ssim[0],
                ssim[2]);
    std::printf("bench production-iso: ours %.2f s, reference %.2f s, ratio %.2f, quality %.4f vs "
                "%.4f SSIM\n",
                image.figure("wall"),
                referenceImage,
                image.figure("wall") / referenceImage,
                ssim[1],
                ssim[2]);
    if (twoTitlesOnly) {
        QDir(dir).removeRecursively();
        return 0;
    }
    const bool four = benchFourClips(dir);
    const bool mix = benchHdMix(dir);
    QDir(dir).removeRecursively();
    return four && mix ? 0 : 1;
}
