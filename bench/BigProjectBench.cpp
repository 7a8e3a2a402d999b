// bench big-project: a project of 1,000 titles (hard links of one 6 s clip, imported through the
// title list and saved as a package) beside the same project of one title. Each runs in a process
// of its own, which opens the package in the main window (offscreen), saves it under a new name,
// opens and closes the video editor on the first title's clip and opens the preview until its
// first picture. For each step: the time, the main thread's longest stall (the largest gap of a
// 1 ms timer, as the preview bench measures it), the process's peak memory during the step (and
// how far it rose above what the process held when the step began) and the open descriptors
// after it. The summary compares the large project's figures with the one-title project's.
//
// The packages are made once and kept in <build>/bench/big-project.

#include "BenchClip.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/VideoEditPlayer.h"
#include "app/AppExtention/DVDLibraryExtention.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/Controller/MainWindowController.h"
#include "app/Controller/MainWindowDocumentHost.h"
#include "app/Controller/SourceViewController.h"
#include "app/PreviewWindow/PreviewDisplayView.h"
#include "app/PreviewWindow/PreviewWindowController.h"
#include "app/production/DVDPlayer.h"
#include "app/videoeditor/Controller/COMVideoEditorWindowController.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMap>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <unistd.h>

namespace {

const QString kResourcesFolder = QStringLiteral(DW_BINARY_DIR "/resources");
constexpr int kLargeTitles = 1000;
constexpr int kClipSeconds = 6;
constexpr int kStepLimitMs = 600000;
// A step that takes more than this is stopped: the machine is shared, and a step that needs it
// has failed its goal many times over.
constexpr qint64 kMemoryLimitKb = 4 * 1024 * 1024;
const QStringList kSteps = {"open", "save", "editor", "preview"};

QString benchFolder()
{
    const QString folder = QDir(bench::benchDir()).filePath(QStringLiteral("big-project"));
    QDir().mkpath(folder);
    return folder;
}

QString packagePath(int titles)
{
    return QDir(benchFolder()).filePath(QStringLiteral("titles-%1.dwproj").arg(titles));
}

// The hard links of the clip, one a title.
QStringList clipLinks(const QString &clip, int titles, QString *why)
{
    const QString folder = QDir(benchFolder()).filePath(QStringLiteral("clips-%1").arg(titles));
    QDir().mkpath(folder);
    QStringList links;
    for (int i = 0; i < titles; ++i) {
        const QString link
            = QDir(folder).filePath(QStringLiteral("clip-%1.mp4").arg(i, 4, 10, QChar(u'0')));
        if (!QFileInfo::exists(link)
            && ::link(QFile::encodeName(clip).constData(), QFile::encodeName(link).constData())
                   != 0) {
            *why = QStringLiteral("cannot link %1").arg(link);
            return {};
        }
        links << link;
    }
    return links;
}

qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Lets the peak resident memory start again from what the process holds now.
void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                   .size());
}

bool processEventsUntil(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

struct Step
{
    double ms = 0;
    double stallMs = 0;
    double peakMb = 0;
    double riseMb = 0;
    int descriptors = 0;
    bool ok = false;
};

// One line a step, printed as soon as the step ends, so that a later step stopped at the limits
// loses nothing of the earlier ones.
void printFigure(const QString &name, int titles, const Step &s)
{
    std::printf("figure %s %d %.1f %.1f %.1f %.1f %d %d\n",
                qPrintable(name),
                titles,
                s.ms,
                s.stallMs,
                s.peakMb,
                s.riseMb,
                s.descriptors,
                s.ok ? 1 : 0);
    std::fflush(stdout);
}

// A thread that ends the process when it holds more than the limit: the main thread may be held
// while memory grows by gigabytes a second, and the machine is shared. The step running then is
// reported as stopped, with the main thread's longest stall seen so far.
class MemoryWatchdog
{
public:
    MemoryWatchdog()
        : m_thread([this] { watch(); })
    {}
    ~MemoryWatchdog()
    {
        m_quit.store(true);
        m_thread.join();
    }
    void setStep(const char *name, int titles)
    {
        m_step.store(name);
        m_titles.store(titles);
    }
    std::atomic<double> stallMs = 0;

private:
    void watch()
    {
        while (!m_quit.load()) {
            const qint64 resident = statusKb("VmRSS:");
            if (resident > kMemoryLimitKb && m_step.load()) {
                std::printf("figure %s %d 0 %.1f %.1f 0 0 0\n",
                            m_step.load(),
                            m_titles.load(),
                            stallMs.load(),
                            double(resident) / 1024.0);
                std::fflush(stdout);
                std::fprintf(stderr,
                             "bench big-project: %s stopped at %lld MB\n",
                             m_step.load(),
                             resident / 1024);
                std::_Exit(0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::atomic<bool> m_quit = false;
    std::atomic<const char *> m_step = nullptr;
    std::atomic<int> m_titles = 0;
    std::thread m_thread;
};

MemoryWatchdog *watchdog = nullptr;

// Runs start inside the event loop and waits for finished; a 1 ms timer that comes late measures
// how long the main thread was held, start itself included.
Step measure(const std::function<void()> &start, const std::function<bool()> &finished)
{
    Step step;
    resetPeakMemory();
    const qint64 before = statusKb("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        step.stallMs = std::max(step.stallMs, double(now - lastTick) / 1e6);
        lastTick = now;
        if (watchdog)
            watchdog->stallMs.store(step.stallMs);
    });
    ticker.start(1);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (finished()) {
            step.ok = true;
            loop.quit();
        } else if (clock.elapsed() > kStepLimitMs) {
            loop.quit();
        }
    });
    QTimer::singleShot(0, [&] {
        start();
        poll.start(2);
    });
    loop.exec();
    step.ms = double(clock.nsecsElapsed()) / 1e6;
    const qint64 now = clock.nsecsElapsed();
    step.stallMs = std::max(step.stallMs, double(now - lastTick) / 1e6);
    ticker.stop();
    const qint64 peak = statusKb("VmHWM:");
    step.peakMb = double(peak) / 1024.0;
    step.riseMb = double(peak - before) / 1024.0;
    step.descriptors = openDescriptors();
    return step;
}

void installResources()
{
    platform::StringTable::install(platform::StringTable::fromFile(
        kResourcesFolder + u'/' + platform::StringTable::fileName()));
    DVDLibraryExtention::install(kResourcesFolder);
}

// --prepare <titles> <clip>: the project made as a person makes it, the links imported through
// the title list, and saved as the package.
int prepare(int argc, char **argv)
{
    QApplication app(argc, argv);
    installResources();
    const int titles = QString::fromLocal8Bit(argv[2]).toInt();
    QString why;
    const QStringList links = clipLinks(QString::fromLocal8Bit(argv[3]), titles, &why);
    if (links.isEmpty()) {
        std::fprintf(stderr, "bench big-project: %s\n", qPrintable(why));
        return 1;
    }
    auto controller = std::make_shared<MainWindowController>();
    ControllerFunction::setMainWndController(controller);
    MainWindowDocumentHost host(*controller);
    host.install();
    controller->newDocumentProject();
    controller->window()->show();
    bool imported = false;
    controller->sourceController()->importFiles(links, [&] { imported = true; });
    if (!processEventsUntil(
            [&] { return imported && !controller->sourceController()->isImporting(); },
            kStepLimitMs)) {
        std::fprintf(stderr, "bench big-project: the import did not end\n");
        return 1;
    }
    if (controller->project()->titles().size() != titles) {
        std::fprintf(stderr,
                     "bench big-project: %lld titles imported of %d\n",
                     qint64(controller->project()->titles().size()),
                     titles);
        return 1;
    }
    const QString partial = packagePath(titles) + QStringLiteral(".partial.dwproj");
    bool saved = false;
    bool ended = false;
    host.savePath(partial, ProjectPackage::WriteMode::Replace, [&](bool ok, const QString &error) {
        saved = ok;
        ended = true;
        why = error;
    });
    processEventsUntil([&] { return ended; }, kStepLimitMs);
    if (!saved) {
        std::fprintf(stderr, "bench big-project: cannot save: %s\n", qPrintable(why));
        return 1;
    }
    QDir(packagePath(titles)).removeRecursively();
    if (!QDir().rename(partial, packagePath(titles))) {
        std::fprintf(stderr, "bench big-project: cannot name the package\n");
        return 1;
    }
    ControllerFunction::setMainWndController(nullptr);
    return 0;
}

// --measure <titles>: the four steps on the package, one "figure" line each.
int measureProject(int argc, char **argv)
{
    QApplication app(argc, argv);
    installResources();
    const int titles = QString::fromLocal8Bit(argv[2]).toInt();
    auto controller = std::make_shared<MainWindowController>();
    ControllerFunction::setMainWndController(controller);
    MainWindowDocumentHost host(*controller);
    host.install();
    controller->newDocumentProject();
    controller->window()->show();
    processEventsUntil([] { return false; }, 500);

    QMap<QString, Step> steps;
    bool ended = false;
    bool ok = false;
    QString why;
    const auto done = [&](bool success, const QString &error) {
        ok = success;
        why = error;
        ended = true;
    };
    MemoryWatchdog guard;
    watchdog = &guard;
    guard.setStep("open", titles);
    steps["open"]
        = measure([&] { host.openPath(packagePath(titles), done); }, [&] { return ended; });
    printFigure("open", titles, steps["open"]);
    if (!ok || controller->project()->titles().size() != titles) {
        std::fprintf(stderr, "bench big-project: the package did not open: %s\n", qPrintable(why));
        return 1;
    }

    const QString copy
        = QDir(benchFolder()).filePath(QStringLiteral("saved-%1.dwproj").arg(titles));
    QDir(copy).removeRecursively();
    ended = false;
    guard.setStep("save", titles);
    steps["save"] = measure([&] { host.savePath(copy, ProjectPackage::WriteMode::Replace, done); },
                            [&] { return ended; });
    printFigure("save", titles, steps["save"]);
    QDir(copy).removeRecursively();
    if (!ok) {
        std::fprintf(stderr, "bench big-project: the save failed: %s\n", qPrintable(why));
        return 1;
    }

    // The editor opens on the first title's clip, shows a picture, and closes.
    COMVideoEditorWindowController *editor = controller->com_videoEditController();
    const MediaDataRef clip = controller->project()->titles().value(0)
                                  ? controller->project()->titles().value(0)->mediaArray().value(0)
                                  : nullptr;
    if (!editor || !clip) {
        std::fprintf(stderr, "bench big-project: no clip to edit\n");
        return 1;
    }
    enum class Editor { Opening, Closing, Closed } phase = Editor::Opening;
    QElapsedTimer shown;
    guard.setStep("editor", titles);
    steps["editor"] = measure([&] { controller->editMedia(clip); },
                              [&] {
                                  if (phase == Editor::Opening && editor->isVisible()
                                      && editor->player()->isPlay()) {
                                      phase = Editor::Closing;
                                      shown.start();
                                  } else if (phase == Editor::Closing && shown.elapsed() > 300) {
                                      editor->doneVideoEdit();
                                      phase = Editor::Closed;
                                  }
                                  return phase == Editor::Closed && !editor->isVisible();
                              });
    printFigure("editor", titles, steps["editor"]);

    // The preview opens and shows the first picture of the disc's first page.
    PreviewWindowController *preview = controller->previewController();
    guard.setStep("preview", titles);
    steps["preview"] = measure(
        [&] { controller->openPreviewWindow(); },
        [&] {
            return preview->isVisible() && preview->previewController()->player()->dvd()
                   && !preview->previewController()->displayView()->currentFrame().isNull();
        });
    printFigure("preview", titles, steps["preview"]);
    preview->reject();

    // A step stopped at the memory limit leaves work running; the figures are all there is to keep.
    std::_Exit(0);
}

bool parseFigures(const QString &output, QMap<QString, Step> *figures)
{
    for (const QString &line : output.split(u'\n')) {
        const QStringList fields = line.trimmed().split(u' ');
        if (fields.size() != 9 || fields[0] != QLatin1String("figure"))
            continue;
        Step step;
        step.ms = fields[3].toDouble();
        step.stallMs = fields[4].toDouble();
        step.peakMb = fields[5].toDouble();
        step.riseMb = fields[6].toDouble();
        step.descriptors = fields[7].toInt();
        step.ok = fields[8] == QLatin1String("1");
        figures->insert(fields[1], step);
    }
    return figures->size() == kSteps.size();
}

void summary(const QString &name, double ours, double reference, const char *unit)
{
    std::printf("bench %s: ours %.1f %s, reference %.1f %s, ratio %.2f\n",
                qPrintable(name),
                ours,
                unit,
                reference,
                unit,
                reference > 0 ? ours / reference : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    if (argc == 4 && qstrcmp(argv[1], "--prepare") == 0)
        return prepare(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--measure") == 0)
        return measureProject(argc, argv);

    QCoreApplication app(argc, argv);
    QString why;
    const QString clip = bench::benchClip(kClipSeconds, 0, &why);
    if (clip.isEmpty()) {
        std::fprintf(stderr, "bench big-project: %s\n", qPrintable(why));
        return 1;
    }
    const QString self = QCoreApplication::applicationFilePath();
    QMap<int, QMap<QString, Step>> figures;
    for (const int titles : {1, kLargeTitles}) {
        QString output;
        if (!QFileInfo::exists(packagePath(titles) + QStringLiteral("/project"))
            && !bench::runProgram(self, {"--prepare", QString::number(titles), clip}, &output)) {
            std::fprintf(
                stderr, "bench big-project: making the project failed:\n%s\n", qPrintable(output));
            return 1;
        }
        output.clear();
        const bool ran = bench::runProgram(self, {"--measure", QString::number(titles)}, &output);
        if (!ran || !parseFigures(output, &figures[titles])) {
            std::fprintf(stderr,
                         "bench big-project: measuring %d titles failed:\n%s\n",
                         titles,
                         qPrintable(output));
            return 1;
        }
    }

    std::printf("step     titles    time ms   stall ms   peak MB   rise MB   descriptors\n");
    for (const QString &name : kSteps) {
        for (const int titles : {1, kLargeTitles}) {
            const Step &s = figures[titles][name];
            std::printf("%-8s %6d %10.1f %10.1f %9.1f %9.1f %13d%s\n",
                        qPrintable(name),
                        titles,
                        s.ms,
                        s.stallMs,
                        s.peakMb,
                        s.riseMb,
                        s.descriptors,
                        s.ok ? "" : "  (stopped: over 4 GB or 10 min)");
        }
    }
    // The reference of each line is the one-title project's figure.
    const auto &large = figures[kLargeTitles];
    const auto &one = figures[1];
    for (const QString &name : kSteps) {
        summary(
            QStringLiteral("big-project-%1-time").arg(name), large[name].ms, one[name].ms, "ms");
        summary(QStringLiteral("big-project-%1-stall").arg(name),
                large[name].stallMs,
                one[name].stallMs,
                "ms");
    }
    summary(QStringLiteral("big-project-editor-memory-rise"),
            large["editor"].riseMb,
            one["editor"].riseMb,
            "MB");
    summary(QStringLiteral("big-project-editor-peak-memory"),
            large["editor"].peakMb,
            one["editor"].peakMb,
            "MB");
    summary(QStringLiteral("big-project-preview-descriptors"),
            double(large["preview"].descriptors),
            double(one["preview"].descriptors),
            "descriptors");
    return 0;
}
