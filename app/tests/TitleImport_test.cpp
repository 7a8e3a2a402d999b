// The import of files as titles: which files are taken, the progress of a batch, cancelling it, and
// the menu items the imported titles get on a new project's page.

#include "Reelsmith/media/LMFFMediaStream.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/DVDMenuExtention.h"
#include "app/AppExtention/Document/ProjectPackage.h"
#include "app/AppExtention/MenuTitleItems.h"
#include "app/AppExtention/TitleImport.h"
#include "app/AppExtention/TitlePageEdits.h"
#include "support/AppFakes.h"
#include "support/ClipFixtures.h"
#include "testsupport/MediaFixtures.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

// LeakSanitizer calls this hook at start-up; the rule ignores leaks whose stack passes through
// libfontconfig.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

using namespace app_testing;

// Runs installLibraryEnvironment during static initialisation, before any import.
const bool libraryEnvironment = installLibraryEnvironment();

// Every progress step must report the full path count as its total, and the finish must be
// uncancelled with taken plus refused equal to all paths. If start fails or the 60 s wait runs
// out, the list stays empty and a failure is recorded.
QList<DVDTitleDataRef> runImport(TitleImport &import, const QStringList &paths, QList<int> *steps)
{
    QList<DVDTitleDataRef> result;
    bool finished = false;
    EXPECT_TRUE(import.start(
        paths,
        [&](int done, int total) {
            EXPECT_EQ(total, paths.size());
            steps->append(done);
        },
        [&](QList<DVDTitleDataRef> titles, QStringList refused, bool cancelled) {
            EXPECT_FALSE(cancelled);
            EXPECT_EQ(titles.size() + refused.size(), paths.size());
            result = titles;
            finished = true;
        }));
    EXPECT_TRUE(runUntil([&] { return finished; }, 60000));
    return result;
}

TEST(TitleImport, OnlyVideosOfAtLeastFiveSecondsBecomeTitles)
{
    struct Row
    {
        const char *name;
        QString path;
        bool taken;
    };
    // A plain text file written into the clip fixtures' directory stands as a file that is not
    // media.
    const QString text = ClipFixtures::shared().dir() + "/notes.txt";
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a video");
    file.close();
    const Row rows[] = {
        {"4.9 s is too short", ClipFixtures::shared().silentColour("red", 4.9), false},
        {"exactly 5.0 s is taken", ClipFixtures::shared().silentColour("red", 5.0), true},
        {"audio only", fixtures::MediaFixtures::shared().audioOnlyWav(), false},
        {"not media", text, false},
        {"6 s with sound", ClipFixtures::shared().colour("blue", 6), true},
    };
    QStringList paths;
    QStringList expected;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.path.isEmpty());
        // createMediaWithPath returns null for each refused file, and the batch takes the same
        // ones.
        EXPECT_EQ(bool(TitleImport::createMediaWithPath(row.path)), row.taken);
        paths.append(row.path);
        // Expected names are kept in path order; the titles' order is checked against them below.
        if (row.taken)
            expected.append(QFileInfo(row.path).fileName());
    }
    TitleImport import;
    QList<int> steps;
    const auto titles = runImport(import, paths, &steps);
    // Each of the five files moves the counter by one, whether it is taken or refused.
    EXPECT_EQ(steps, (QList<int>{1, 2, 3, 4, 5})) << "every file advances the counter";
    EXPECT_FLOAT_EQ(import.importRate(), 1.0f);
    ASSERT_EQ(titles.size(), expected.size());
    for (qsizetype i = 0; i < titles.size(); ++i) {
        ASSERT_EQ(titles[i]->mediaArray().size(), 1);
        const auto clip = titles[i]->mediaArray()[0];
        // Each title takes its clip's name, and the clip points back to its title through
        // superData.
        EXPECT_EQ(titles[i]->name(), clip->name());
        EXPECT_EQ(clip->superData(), titles[i]);
        EXPECT_FALSE(titles[i]->isExpand());
        EXPECT_TRUE(clip->name().startsWith(QFileInfo(expected[i]).completeBaseName()))
            << qPrintable(clip->name());
    }
}

TEST(TitleImport, ImportedClipsKeepNoDecoderOpenUntilTheyAreShown)
{
    // Each open decoder holds its frame threads and picture pools: tens of MB a clip.
    const QString clip = ClipFixtures::shared().colour("green", 6);
    // A baseline, because other clips may already hold decoders.
    const int before = LMFFMediaStream::openDecoderCount();
    TitleImport import;
    QList<int> steps;
    const auto titles = runImport(import, {clip, clip, clip, clip, clip}, &steps);
    ASSERT_EQ(titles.size(), 5);
    for (const auto &title : titles) {
        const auto media = title->mediaArray().value(0);
        ASSERT_TRUE(media && media->ffmovie());
        media->ffmovie()->flushOperation();
        // An opaque still keeps three bytes a pixel.
        EXPECT_EQ(media->previewImage().format(), QImage::Format_RGB888);
        // The still is 160 x 120, the clip's own video size checked below.
        EXPECT_EQ(media->previewImage().size(), QSize(160, 120));
    }
    EXPECT_EQ(LMFFMediaStream::openDecoderCount(), before) << "five idle clips";

    // Shown again, a clip opens its decoders anew and gives the same still.
    const auto media = titles[2]->mediaArray()[0];
    const auto movie = media->ffmovie();
    // Making the still again reopens the clip's decoders and must give the same image.
    const QImage again = MediaData::thumbnailForMovie(*movie);
    EXPECT_EQ(again.size(), media->previewImage().size());
    EXPECT_EQ(again, media->previewImage());
    EXPECT_GT(LMFFMediaStream::openDecoderCount(), before) << "the still needs its picture's";
    EXPECT_EQ(movie->videoSize(), QSizeF(160, 120));
}

TEST(TitleImport, TwoSixSecondClipsLandSideBySideOnTheNewProjectsPage)
{
    const QString clip = ClipFixtures::shared().colour("red", 6);
    TitleImport import;
    QList<int> steps;
    const auto titles = runImport(import, {clip, clip}, &steps);
    ASSERT_EQ(titles.size(), 2);
    ProjectContents project = ProjectPackage::newProject();
    const auto page = project.dvd->menus().first();
    const auto prototype = TitlePageEdits::aNewMenuTitleItem(1);
    ASSERT_TRUE(prototype);
    for (const auto &title : titles)
        ASSERT_TRUE(
            MenuTitleItems::importTitle(*page, title, prototype.get(), project.tempDataArray));
    const auto items = DVDMenuExtention::titleItems(*page);
    ASSERT_EQ(items.size(), 2);
    // Each item is 240 x 180 on the same row; the second starts at 336 = 76 + 240 + 20, a 20-point
    // gap.
    EXPECT_EQ(items[0]->frame(), QRectF(76, 276, 240, 180));
    EXPECT_EQ(items[1]->frame(), QRectF(336, 276, 240, 180));
    EXPECT_EQ(items[0]->jump(), titles[0]);
    EXPECT_EQ(items[1]->jump(), titles[1]);
}

TEST(TitleImport, CancelStopsTheBatch)
{
    const QString clip = ClipFixtures::shared().colour("blue", 6);
    QStringList paths;
    for (int i = 0; i < 20; ++i)
        paths.append(clip);
    TitleImport import;
    bool finished = false;
    bool wasCancelled = false;
    qsizetype made = -1;
    // No progress callback is given, so only the finish is observed.
    ASSERT_TRUE(
        import.start(paths, {}, [&](QList<DVDTitleDataRef> titles, QStringList, bool cancelled) {
            finished = true;
            wasCancelled = cancelled;
            made = titles.size();
        }));
    // A second start while the first batch runs is refused.
    EXPECT_FALSE(import.start(paths, {}, {})) << "one import at a time";
    import.cancel();
    ASSERT_TRUE(runUntil([&] { return finished; }, 60000));
    EXPECT_TRUE(wasCancelled);
    // The files already being read finish; no further one is started.
    EXPECT_LE(made, TitleImport::jobCount());
    // Fewer titles than files show the cancel stopped the batch early.
    EXPECT_LT(made, paths.size());
    EXPECT_FALSE(import.isRunning());
}

} // namespace
