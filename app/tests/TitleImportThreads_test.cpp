// The title import's threads: several files read at once while the main thread takes the
// counter and the result, and a cancel from the main thread while files are being read. Built for
// ThreadSanitizer too, so it starts no child process: it reads the engine's test media, made
// ahead by the engine's media maker.

#include "app/AppExtention/TitleImport.h"
#include "testsupport/MediaFixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

using fixtures::MediaFixtures;

namespace {

QCoreApplication &application()
{
    static int argc = 1;
    static char name[] = "TitleImportThreads";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    return *app;
}

bool runUntil(const std::function<bool()> &done, int limitMs = 120000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

TEST(TitleImportThreads, FilesReadAtOnceComeBackInPathOrderWithARisingCounter)
{
    application();
    MediaFixtures &media = MediaFixtures::shared();
    // Taken: 5 and 6 s videos; refused: a 3 s and a 4 s video, and sound alone.
    const QStringList kinds{media.h264AacMp4(5),
                            media.h264AacMp4(3),
                            media.testsrc2SineMp4(6),
                            media.sine10s(),
                            media.testsrc2SineMp4(4)};
    for (const QString &path : kinds)
        ASSERT_TRUE(QFileInfo::exists(path)) << qPrintable(path);
    QStringList paths;
    for (int round = 0; round < 3; ++round)
        paths << kinds;

    TitleImport import;
    QList<int> counts;
    QList<DVDTitleDataRef> titles;
    QStringList refused;
    bool finished = false;
    ASSERT_TRUE(import.start(
        paths,
        [&](int done, int total) {
            EXPECT_EQ(total, paths.size());
            counts << done;
        },
        [&](QList<DVDTitleDataRef> made, QStringList left, bool cancelled) {
            EXPECT_FALSE(cancelled);
            titles = made;
            refused = left;
            finished = true;
        }));
    ASSERT_TRUE(runUntil([&] { return finished; }));
    QList<int> rising;
    for (int i = 1; i <= paths.size(); ++i)
        rising << i;
    EXPECT_EQ(counts, rising);
    ASSERT_EQ(titles.size(), 6);
    for (int i = 0; i < titles.size(); ++i)
        EXPECT_EQ(titles[i]->mediaArray().first()->path(), kinds[i % 2 == 0 ? 0 : 2]) << i;
    const QList<int> refusedKinds{1, 3, 4};
    ASSERT_EQ(refused.size(), 9);
    for (int i = 0; i < refused.size(); ++i)
        EXPECT_EQ(refused[i], kinds[refusedKinds[i % 3]]) << i;
}

TEST(TitleImportThreads, ACancelWhileFilesAreReadEndsTheBatch)
{
    application();
    QStringList paths;
    for (int i = 0; i < 40; ++i)
        paths << MediaFixtures::shared().testsrc2SineMp4(6);
    TitleImport import;
    bool finished = false;
    bool wasCancelled = false;
    qsizetype made = -1;
    ASSERT_TRUE(import.start(
        paths,
        [&](int done, int) {
            if (done == 2)
                import.cancel();
        },
        [&](QList<DVDTitleDataRef> titles, QStringList, bool cancelled) {
            wasCancelled = cancelled;
            made = titles.size();
            finished = true;
        }));
    ASSERT_TRUE(runUntil([&] { return finished; }));
    EXPECT_TRUE(wasCancelled);
    EXPECT_GE(made, 2);
    EXPECT_LT(made, paths.size());
    EXPECT_FALSE(import.isRunning());
}

} // namespace
