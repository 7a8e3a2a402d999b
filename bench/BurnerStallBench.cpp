// bench burner-stall: the main thread's longest stall while the burner works with a drive whose
// every answer (its listing in a scan, its taking, each disc question) takes a second, as a real
// drive's do. The main thread does what the burn sheet does (the scan, the taking of the drive and
// its disc, asked through the burner and answered later) and then what the progress window does
// while a production thread burns two copies (the progress every 0.2 s); the stall is the longest
// gap of a 5 ms timer. The reference is the drive's answer time: a main thread that asked the drive
// itself would stall at least that long at every question.

#include "Platterkit/burn/DVDBurn.h"
#include "Platterkit/burn/DVDBurnAnswerLatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

namespace {

constexpr int kAnswerMs = 1000;
constexpr int kTickMs = 5;
constexpr int kCopies = 2;
constexpr int kLimitMs = 120000;

// Runs the main thread's event loop until done() or the limit; false at the limit.
template <class Done> bool spin(Done done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > kLimitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString image = dir.filePath(QStringLiteral("disc.iso"));
    {
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(4 * 1024 * 1024)) {
            std::fprintf(stderr, "cannot make the image\n");
            return 1;
        }
    }
    auto latch = std::make_shared<DVDBurnAnswerLatch>();
    latch->setDelayMs(kAnswerMs);
    DVDBurnDevice::PseudoDriveOptions options;
    options.answerLatch = latch;
    options.writeOnce = true;
    const QString discFile = dir.filePath(QStringLiteral("slow.disc"));
    const DVDBurnDeviceRef drive = DVDBurnDevice::addPseudoDrive(discFile, options);

    // The longest gap between two ticks of the main thread's timer.
    QElapsedTimer sinceTick;
    qint64 longestGapMs = 0;
    QTimer ticker;
    ticker.setInterval(kTickMs);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGapMs = std::max(longestGapMs, sinceTick.elapsed() - kTickMs);
        sinceTick.start();
    });
    sinceTick.start();
    ticker.start();

    QElapsedTimer whole;
    whole.start();
    DVDBurn burner;
    QObject sheet;
    // The sheet: the scan, the slow drive taken, its disc asked about.
    std::optional<qint64> writable;
    burner.whenDone(
        &sheet,
        [&burner, drive] {
            for (const DVDBurnDeviceRef &device : burner.devices()) {
                if (device->address() == drive->address())
                    burner.setDevice(device);
            }
            return burner.mediaIsPresent() && burner.mediaIsBlank() ? burner.mediaWritableSpace()
                                                                    : qint64(0);
        },
        [&writable](qint64 space) { writable = space; });
    if (!spin([&] { return writable.has_value(); }) || *writable <= 0) {
        std::fprintf(stderr, "the drive was not taken\n");
        return 1;
    }

    // The production: each copy checks the disc, makes ready, burns and waits; between copies the
    // next disc goes in.
    std::atomic<int> burned = 0;
    std::atomic<bool> over = false;
    std::thread production([&] {
        for (int copy = 0; copy < kCopies; ++copy) {
            QFile::remove(discFile);
            if (burner.mediaWritableSpace() <= 0)
                break;
            burner.prepareForBurn();
            if (!burner.burnISOPath(image))
                break;
            QElapsedTimer waited;
            waited.start();
            while (!burner.isFinished() && !burner.isFailed() && waited.elapsed() < kLimitMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (burner.isFinished())
                ++burned;
        }
        over = true;
    });
    QTimer progress;
    progress.setInterval(200);
    QObject::connect(&progress, &QTimer::timeout, [&] { burner.progress(); });
    progress.start();
    const bool ended = spin([&] { return over.load(); });
    production.join();
    progress.stop();
    ticker.stop();
    DVDBurnDevice::removePseudoDrive(discFile);
    if (!ended || burned != kCopies) {
        std::fprintf(stderr,
                     "burned %d of %d copies: %s\n",
                     burned.load(),
                     kCopies,
                     qPrintable(burner.lastError()));
        return 1;
    }
    std::printf("the sheet's questions and %d copies took %.1f s with %d ms per drive answer\n",
                kCopies,
                whole.elapsed() / 1000.0,
                kAnswerMs);
    std::printf("bench burner-stall: ours %lld ms, reference %d ms, ratio %.3f\n",
                static_cast<long long>(longestGapMs),
                kAnswerMs,
                double(longestGapMs) / double(kAnswerMs));
    return 0;
}
