// The pictures a title keeps for its menu page beyond its memory share go to a file in the work
// folder, so that the title never waits for the page: the page must take exactly the pictures the
// title kept, in order, whether from memory or from the file; the file goes when the page ends or
// the run stops; and a picture that cannot be written fails the title and never reaches the page.

#include "Reelsmith/movie/LMFFMovie.h"
#include "app/production/KeptPictureFile.h"
#include "app/production/KeptTitlePictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using Discwright::KeptTitlePictures;

constexpr int64_t kFrameUs = 40000;
const QSize kFill(24, 16);
constexpr int kPictures = 60;
// Two pictures in memory; every later one goes to the file.
constexpr int64_t kBudget = int64_t(2) * 24 * 16 * 4;

// A picture that differs from every other one of the run in every pixel.
QImage pictureNumber(int n)
{
    QImage picture(kFill, QImage::Format_RGBA8888);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(n, (n * 7 + x) & 0xff, (n * 13 + y) & 0xff, 255));
    }
    return picture;
}

QStringList keptFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("kept-pictures-*")},
                                  QDir::Files | QDir::System | QDir::Hidden);
}

class KeptPicturesInTheWorkFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        store = std::make_shared<KeptTitlePictures>(
            kBudget, kFrameUs, int64_t(kPictures) * kFrameUs, work.path());
        store->attach(&movie, QStringLiteral("title 0"));
        // As the run starts: the title starts with it and the page asks first.
        store->expect(&movie);
        store->setFirstLook(true);
        bool early = false;
        EXPECT_TRUE(take(0, &early).isNull());
        EXPECT_TRUE(early);
        store->setFirstLook(false);
        store->titleStarted(&movie);
    }

    QImage take(int n, bool *early = nullptr)
    {
        return store->take(&movie, n * kFrameUs, kFill, int64_t(kPictures) * kFrameUs, early);
    }

    // The title keeps every picture; true when none failed. A title that waited for the page
    // would never end here: the guard gives up after a minute and releases it.
    bool keepAll()
    {
        auto title = std::async(std::launch::async, [this] {
            bool all = true;
            for (int n = 0; n < kPictures; ++n)
                all = store->keep(movie, n * kFrameUs, pictureNumber(n)) && all;
            return all;
        });
        if (title.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
            ADD_FAILURE() << "the title waited for the page";
            store->stop();
        }
        return title.get();
    }

    QTemporaryDir work;
    LMFFMovie movie;
    std::shared_ptr<KeptTitlePictures> store;
};

TEST_F(KeptPicturesInTheWorkFolder, ATitleBeyondItsShareGoesOnAndThePageTakesItsPicturesInOrder)
{
    EXPECT_TRUE(keepAll());
    EXPECT_TRUE(store->failure().isEmpty()) << qPrintable(store->failure());
    EXPECT_EQ(store->spilledCount(), kPictures - 2);
    EXPECT_LE(store->peakBytes(), kBudget);
    const QStringList files = keptFiles(work.path());
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(QFileInfo(work.filePath(files.first())).size(), store->spilledBytes());
    store->titleEnded(&movie);
    for (int n = 0; n < kPictures; ++n) {
        SCOPED_TRACE(n);
        const QImage picture = take(n);
        ASSERT_FALSE(picture.isNull());
        EXPECT_TRUE(picture == pictureNumber(n));
    }
    EXPECT_EQ(store->takenCount(), kPictures);
    EXPECT_EQ(store->missedCount(), 0);
    store->pageEnded();
    EXPECT_TRUE(keptFiles(work.path()).isEmpty());
}

// The title and the page at once, the page asking before the title got there for some pictures
// and after it wrote them to the file for others.
TEST_F(KeptPicturesInTheWorkFolder, APageTakingWhileTheTitleWritesGetsEveryPictureInOrder)
{
    auto page = std::async(std::launch::async, [this] {
        std::vector<QImage> taken;
        for (int n = 0; n < kPictures; ++n) {
            taken.push_back(take(n));
            if (n % 10 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return taken;
    });
    EXPECT_TRUE(keepAll());
    store->titleEnded(&movie);
    const std::vector<QImage> taken = page.get();
    ASSERT_EQ(int(taken.size()), kPictures);
    for (int n = 0; n < kPictures; ++n) {
        SCOPED_TRACE(n);
        ASSERT_FALSE(taken[size_t(n)].isNull());
        EXPECT_TRUE(taken[size_t(n)] == pictureNumber(n));
    }
    store->stop();
    EXPECT_TRUE(keptFiles(work.path()).isEmpty());
}

// On an NTSC disc frame times step by 33366 or 33367 us, so the picture the title kept before a
// frame lies within a frame of it. A page ahead of its title (a title slowed by a busy machine)
// took that picture for the next frame too: a picture shown twice on the disc, and after a loop
// the page found no kept picture of that frame and decoded the rest of the clip itself.
TEST_F(KeptPicturesInTheWorkFolder, APageAheadOfItsTitleOnAnNtscDiscWaitsForThePictureOfItsTime)
{
    constexpr int64_t ntscFrameUs = 33367;
    const auto frameTime = [](int n) { return int64_t(n) * 1001000 / 30; };
    LMFFMovie clip;
    auto ntsc = std::make_shared<KeptTitlePictures>(
        kBudget * 8, ntscFrameUs, kPictures * ntscFrameUs, work.path());
    ntsc->attach(&clip, QStringLiteral("title 0"));
    ntsc->expect(&clip);
    const auto takeAt
        = [&](int n) { return ntsc->take(&clip, frameTime(n), kFill, kPictures * ntscFrameUs); };
    ntsc->setFirstLook(true);
    EXPECT_TRUE(takeAt(0).isNull());
    ntsc->setFirstLook(false);
    ntsc->titleStarted(&clip);

    ASSERT_TRUE(ntsc->keep(clip, frameTime(0), pictureNumber(0)));
    EXPECT_TRUE(takeAt(0) == pictureNumber(0));
    ASSERT_LT(frameTime(1) - frameTime(0), ntscFrameUs);
    auto next = std::async(std::launch::async, [&] { return takeAt(1); });
    // Long enough for a question that does not wait to be answered with the picture before.
    EXPECT_EQ(next.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
        << "answered before the title reached the time";
    ASSERT_TRUE(ntsc->keep(clip, frameTime(1), pictureNumber(1)));
    if (next.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
        ADD_FAILURE() << "the page's question was never answered";
        ntsc->stop();
    }
    EXPECT_TRUE(next.get() == pictureNumber(1));
    EXPECT_EQ(ntsc->missedCount(), 0);
    ntsc->titleEnded(&clip);
    ntsc->pageEnded();
}

// A cancel while pictures wait in the file: the file goes at once, and the page, still asking,
// decodes for itself rather than taking anything else.
TEST_F(KeptPicturesInTheWorkFolder, ACancelRemovesTheFileAndThePageDecodesWhatItLacks)
{
    EXPECT_TRUE(keepAll());
    ASSERT_EQ(keptFiles(work.path()).size(), 1);
    store->stop();
    EXPECT_TRUE(keptFiles(work.path()).isEmpty());
    for (const int n : {0, 1, 2, 30}) {
        SCOPED_TRACE(n);
        const QImage picture = take(n);
        EXPECT_TRUE(picture.isNull() || picture == pictureNumber(n));
    }
    store->titleEnded(&movie);
}

// The work folder's disk is full (the file stands for /dev/full): the title learns it at the
// first picture beyond its share and fails with the system's word for it; the page never takes a
// picture that was not kept for its time.
TEST_F(KeptPicturesInTheWorkFolder, AFullDiskFailsTheTitleAndThePageNeverTakesAWrongPicture)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), work.filePath("kept-pictures-0.tmp")));
    EXPECT_FALSE(keepAll());
    EXPECT_TRUE(store->failure().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << qPrintable(store->failure());
    store->titleEnded(&movie);
    for (int n = 0; n < kPictures; ++n) {
        SCOPED_TRACE(n);
        const QImage picture = take(n);
        EXPECT_TRUE(picture.isNull() || picture == pictureNumber(n));
    }
    EXPECT_EQ(store->takenCount(), 0);
    store->stop();
    EXPECT_TRUE(keptFiles(work.path()).isEmpty());
}

// A page longer than its clip's stretch loops over it. The pictures it shows again after the loop
// stay from its first pass; beyond the memory bound, which the title's pictures fill here, they
// come back from the work folder (the clip's file or one of their own), never from the clip
// decoded a second time (the 4K clip of a page whose picture time lies past the clip's start
// lost 91 of its pictures to the page's own decoder when they had to fit in memory).
class KeptPicturesForALoop : public KeptPicturesInTheWorkFolder
{
protected:
    static constexpr int kStretch = 20;

    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        store = std::make_shared<KeptTitlePictures>(
            kBudget, kFrameUs, int64_t(2) * kStretch * kFrameUs, work.path());
        store->attach(&movie, QStringLiteral("title 0"));
        store->expect(&movie);
        store->setFirstLook(true);
        bool early = false;
        EXPECT_TRUE(takeInStretch(0, &early).isNull());
        EXPECT_TRUE(early);
        store->setFirstLook(false);
        store->titleStarted(&movie);
    }

    QImage takeInStretch(int n, bool *early = nullptr)
    {
        return store->take(&movie, n * kFrameUs, kFill, int64_t(kStretch) * kFrameUs, early);
    }
};

TEST_F(KeptPicturesForALoop, APageLoopingPastTheMemoryBoundTakesEveryPictureAgainFromTheWorkFolder)
{
    EXPECT_TRUE(keepAll());
    store->titleEnded(&movie);
    for (int pass = 0; pass < 3; ++pass) {
        for (int n = 0; n < kStretch; ++n) {
            SCOPED_TRACE(testing::Message() << "pass " << pass << ", picture " << n);
            const QImage picture = takeInStretch(n);
            ASSERT_FALSE(picture.isNull());
            EXPECT_TRUE(picture == pictureNumber(n));
        }
    }
    EXPECT_EQ(store->takenCount(), 3 * kStretch);
    EXPECT_EQ(store->missedCount(), 0);
    EXPECT_LE(store->peakBytes(), kBudget);
    EXPECT_FALSE(keptFiles(work.path()).isEmpty());
    store->pageEnded();
    EXPECT_TRUE(keptFiles(work.path()).isEmpty());
}

// A loop that falls between two frames (a stretch of 2.5 s on an NTSC disc): before the loop the
// page asks half a frame after each picture and never takes the stretch's last one, after it
// just after each picture, up to that last one. It is taken from what the title kept, as every
// other picture after the loop, not decoded by the page.
TEST_F(KeptPicturesForALoop, ALoopBetweenFramesTakesTheStretchsLastPictureTheTitleKept)
{
    EXPECT_TRUE(keepAll());
    store->titleEnded(&movie);
    for (int n = 0; n < kStretch - 1; ++n) {
        SCOPED_TRACE(testing::Message() << "before the loop, picture " << n);
        const QImage picture
            = store->take(&movie, n * kFrameUs + kFrameUs / 2, kFill, kStretch * kFrameUs);
        ASSERT_FALSE(picture.isNull());
        EXPECT_TRUE(picture == pictureNumber(n));
    }
    for (int n = 0; n < kStretch; ++n) {
        SCOPED_TRACE(testing::Message() << "after the loop, picture " << n);
        const QImage picture = store->take(&movie, n * kFrameUs + 1000, kFill, kStretch * kFrameUs);
        ASSERT_FALSE(picture.isNull());
        EXPECT_TRUE(picture == pictureNumber(n));
    }
    EXPECT_EQ(store->missedCount(), 0);
    store->pageEnded();
    EXPECT_TRUE(keptFiles(work.path()).isEmpty());
}

// The page loops before its title reached the stretch's last picture (a 4K title slower than the
// page): after the loop the page waits for that picture as for any other, and the title keeps
// it for the page, which takes it.
TEST_F(KeptPicturesForALoop, ALoopBeforeTheTitleReachedTheStretchsEndWaitsForItsLastPicture)
{
    for (int n = 0; n < kStretch - 1; ++n)
        EXPECT_TRUE(store->keep(movie, n * kFrameUs, pictureNumber(n)));
    const auto takeAt
        = [&](int64_t t) { return store->take(&movie, t, kFill, kStretch * kFrameUs); };
    // At the pictures' own times: the title, still running, has not reached past the last one
    // kept, and a time after it would wait for the title's next picture.
    for (int n = 0; n < kStretch - 1; ++n) {
        SCOPED_TRACE(testing::Message() << "before the loop, picture " << n);
        EXPECT_TRUE(takeAt(n * kFrameUs) == pictureNumber(n));
    }
    for (int n = 0; n < kStretch - 1; ++n) {
        SCOPED_TRACE(testing::Message() << "after the loop, picture " << n);
        EXPECT_TRUE(takeAt(n * kFrameUs) == pictureNumber(n));
    }
    auto last = std::async(std::launch::async, [&] { return takeAt((kStretch - 1) * kFrameUs); });
    EXPECT_TRUE(store->keep(movie, (kStretch - 1) * kFrameUs, pictureNumber(kStretch - 1)));
    if (last.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
        ADD_FAILURE() << "the page's question was never answered";
        store->stop();
    }
    EXPECT_TRUE(last.get() == pictureNumber(kStretch - 1));
    EXPECT_EQ(store->missedCount(), 0);
    store->titleEnded(&movie);
    store->pageEnded();
    EXPECT_TRUE(keptFiles(work.path()).isEmpty());
}

// The run stops while the page still loops: the files go from the folder at once, and what the
// page takes after it is its own picture or nothing.
TEST_F(KeptPicturesForALoop, AStopDuringALoopRemovesTheFilesAndNoWrongPictureIsTaken)
{
    EXPECT_TRUE(keepAll());
    store->titleEnded(&movie);
    for (int n = 0; n < kStretch; ++n)
        takeInStretch(n);
    store->stop();
    EXPECT_TRUE(keptFiles(work.path()).isEmpty());
    for (int n = 0; n < kStretch; ++n) {
        SCOPED_TRACE(n);
        const QImage picture = takeInStretch(n);
        EXPECT_TRUE(picture.isNull() || picture == pictureNumber(n));
    }
    store->pageEnded();
    EXPECT_TRUE(keptFiles(work.path()).isEmpty());
}

// A page that ends (or gives its clip up) removes the clip's file while its title may be writing
// the next picture there: that write keeps nothing, makes no file again and is no failure, or the
// title would fail for a disk that is not full.
TEST(KeptPictureFile, AWriteAfterTheFileWasRemovedKeepsNothingAndIsNoFailure)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    Discwright::KeptPictureFile file(work.filePath(QStringLiteral("kept-pictures-0.tmp")));
    Discwright::KeptPictureFile::Place place;
    QString why;
    ASSERT_TRUE(file.append(pictureNumber(1), &place, &why)) << qPrintable(why);
    ASSERT_TRUE(place.isValid());
    EXPECT_TRUE(file.read(place) == pictureNumber(1));
    file.remove();
    EXPECT_TRUE(keptFiles(work.path()).isEmpty());
    // What was written stays readable to a page reading on.
    EXPECT_TRUE(file.read(place) == pictureNumber(1));
    Discwright::KeptPictureFile::Place after;
    EXPECT_TRUE(file.append(pictureNumber(2), &after, &why)) << qPrintable(why);
    EXPECT_FALSE(after.isValid());
    EXPECT_TRUE(keptFiles(work.path()).isEmpty());
}

} // namespace
