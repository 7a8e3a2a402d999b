// bench title-import: 300 hard links of one 6 s 720x480 clip imported through the title list as
// a person's drop would (the list's own import: a worker opens each file and takes its still,
// the rows are laid out on the main thread), beside the ffmpeg program making the same 480x320
// stills, 8 at once. Also the longest gap of the main thread's event loop during the import (a
// 1 ms timer that comes late, beside one frame at 60 Hz), the main thread's own longest busy
// stretch between two ticks (which a loaded machine does not lengthen, as it does the gap), and
// the memory the titles keep, per 100 titles (beside the bare pixels of 100 such stills).

#include "BenchClip.h"
#include "app/AppExtention/DVDLibraryExtention.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/Controller/SourceViewController.h"
#include "app/View/SourceView/SourceTableView.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace {

const QString kResourcesFolder = QStringLiteral(DW_BINARY_DIR "/resources");
constexpr int kFiles = 300;
constexpr int kReferenceJobs = 8;

// The process's resident memory, in bytes.
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// The calling thread's CPU time, in nanoseconds.
qint64 threadCpuNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

QString makeClip(QString *error)
{
    const QString path = bench::benchDir() + QStringLiteral("/title-import-720x480-6s.mp4");
    if (QFileInfo::exists(path))
        return path;
    const QString partial = path + QStringLiteral(".part.mp4");
    QString output;
    if (!bench::runProgram(
            QStringLiteral("ffmpeg"),
            {"-y",        "-hide_banner", "-loglevel", "error",
             "-f",        "lavfi",        "-i",        "testsrc2=size=720x480:rate=25:duration=6",
             "-f",        "lavfi",        "-i",        "sine=frequency=440:duration=6",
             "-c:v",      "libx264",      "-preset",   "veryfast",
             "-pix_fmt",  "yuv420p",      "-c:a",      "aac",
             "-shortest", partial},
            &output)
        || !QFile::rename(partial, path)) {
        *error = output;
        return {};
    }
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Discwright"));
    DVDLibraryExtention::install(kResourcesFolder);
    ApplicationImage::setResourcesFolder(kResourcesFolder);
    platform::StringTable::install(platform::StringTable::fromFile(
        kResourcesFolder + u'/' + platform::StringTable::fileName()));

    QString error;
    const QString clip = makeClip(&error);
    if (clip.isEmpty()) {
        std::fprintf(
            stderr, "bench title-import: the clip could not be made: %s\n", qPrintable(error));
        return 1;
    }
    QTemporaryDir links(bench::benchDir() + QStringLiteral("/title-import-XXXXXX"));
    QStringList paths;
    for (int i = 0; i < kFiles; ++i) {
        const QString link
            = links.filePath(QStringLiteral("clip-%1.mp4").arg(i, 3, 10, QChar('0')));
        if (::link(QFile::encodeName(clip).constData(), QFile::encodeName(link).constData()) != 0) {
            std::fprintf(stderr, "bench title-import: cannot link %s\n", qPrintable(link));
            return 1;
        }
        paths << link;
    }

    // Ours: the list in a window, its import from the first step to the rows in place.
    QWidget host;
    host.resize(302, 700);
    EditingProject project;
    SourceViewController list(project, &host);
    list.view()->setGeometry(0, 0, 302, 700);
    host.show();
    QCoreApplication::processEvents();
    const qint64 before = residentBytes();
    QElapsedTimer gapClock;
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    // Also the main thread's own time between two ticks: on a loaded machine the wall-clock gap
    // is mostly the time the thread waited for a core, which says nothing of the list's work.
    qint64 lastBusy = threadCpuNs();
    qint64 longestBusy = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = gapClock.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
        const qint64 busy = threadCpuNs();
        longestBusy = std::max(longestBusy, busy - lastBusy);
        lastBusy = busy;
    });
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    gapClock.start();
    ticker.start(1);
    if (!list.importFiles(
            paths, [&] { loop.quit(); }, /*toMenu=*/false)) {
        std::fprintf(stderr, "bench title-import: the import did not start\n");
        return 1;
    }
    loop.exec();
    // The rows out of sight are made over the next turns of the event loop; they belong to the
    // import too.
    while (list.tableView()->pendingRowCount() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The rows are made; their first paint belongs to the import too.
    host.repaint();
    QCoreApplication::processEvents();
    const double ours = double(clock.nsecsElapsed()) / 1e9;
    ticker.stop();
    const qint64 after = residentBytes();
    if (project.titleCount() != kFiles) {
        std::fprintf(stderr,
                     "bench title-import: %lld titles of %d files\n",
                     static_cast<long long>(project.titleCount()),
                     kFiles);
        return 1;
    }

    // Reference: the ffmpeg program making each still, 8 at once.
    QTemporaryDir stills(bench::benchDir() + QStringLiteral("/title-import-stills-XXXXXX"));
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    clock.restart();
    std::vector<std::thread> jobs;
    for (int j = 0; j < kReferenceJobs; ++j) {
        jobs.emplace_back([&] {
            for (int i = next++; i < kFiles; i = next++) {
                const QString still = stills.filePath(QStringLiteral("%1.png").arg(i));
                if (!bench::runProgram(QStringLiteral("ffmpeg"),
                                       {"-y",
                                        "-hide_banner",
                                        "-loglevel",
                                        "error",
                                        "-ss",
                                        "3",
                                        "-i",
                                        paths[i],
                                        "-frames:v",
                                        "1",
                                        "-s",
                                        "480x320",
                                        still},
                                       nullptr))
                    failed = true;
            }
        });
    }
    for (std::thread &job : jobs)
        job.join();
    const double reference = double(clock.nsecsElapsed()) / 1e9;
    if (failed) {
        std::fprintf(stderr, "bench title-import: the ffmpeg program failed\n");
        return 1;
    }

    const double oursRate = kFiles / ours;
    const double referenceRate = kFiles / reference;
    std::printf("bench title-import: ours %.1f files/s, reference %.1f files/s, ratio %.2f\n",
                oursRate,
                referenceRate,
                oursRate / referenceRate);
    const double gapMs = double(longestGap) / 1e6;
    const double frameMs = 1000.0 / 60.0;
    std::printf("bench title-import main-thread gap: ours %.1f ms, reference %.1f ms, ratio %.2f\n",
                gapMs,
                frameMs,
                gapMs / frameMs);
    const double busyMs = double(longestBusy) / 1e6;
    std::printf(
        "bench title-import main-thread busy: ours %.1f ms, reference %.1f ms, ratio %.2f\n",
        busyMs,
        frameMs,
        busyMs / frameMs);
    const double perHundred = double(after - before) / 1e6 * 100.0 / kFiles;
    const double stillsPerHundred = 480.0 * 320.0 * 4.0 * 100.0 / 1e6;
    std::printf("bench title-import memory: ours %.1f MB per 100 titles, reference %.1f MB per 100 "
                "titles, ratio %.2f\n",
                perHundred,
                stillsPerHundred,
                perHundred / stillsPerHundred);
    return 0;
}
