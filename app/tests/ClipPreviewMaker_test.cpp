// The maker of the thumbnails that clips read from a project leave for later: answers on the main
// thread, once per receiver and clip, and none to a receiver that is gone.

#include "Platterkit/render/MenuBitmap.h"
#include "Platterkit/render/MenuElementRenderer.h"
#include "Reelsmith/media/LMFFMediaStream.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/Convert/ClipPreviewMaker.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/Convert/ThumbnailCopyCache.h"
#include "platform/MainThread.h"
#include "support/AppFakes.h"
#include "support/ClipFixtures.h"

#include <QObject>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using app_testing::ClipFixtures;

MediaDataRef clipWaitingForItsThumbnail(const QString &path)
{
    auto clip = std::make_shared<MediaData>();
    clip->loadWithPath(path, QImage(), MediaData::PreviewTiming::WhenAsked);
    return clip;
}

class ClipPreviewMakerTest : public ::testing::Test
{
protected:
    void SetUp() override { app_testing::application(); }
    ClipPreviewMaker maker;
};

TEST_F(ClipPreviewMakerTest, AClipAskedForTwiceIsMadeOnceAndAnsweredOnTheMainThread)
{
    const QString path = ClipFixtures::shared().colour("red", 2);
    ASSERT_FALSE(path.isEmpty());
    const MediaDataRef clip = clipWaitingForItsThumbnail(path);
    ASSERT_TRUE(clip->movie());
    ASSERT_TRUE(clip->isPreviewPending());
    QObject row;
    int answers = 0;
    bool onMainThread = false;
    const auto made = [&] {
        ++answers;
        onMainThread = platform::isMainThread();
    };
    maker.request(clip, &row, made);
    maker.request(clip, &row, made);
    ASSERT_TRUE(app_testing::runUntil([&] { return maker.pendingCount() == 0 && answers > 0; }));
    // A second answer, from a second still or a second delivery, would have come by the end of
    // every job.
    ASSERT_TRUE(app_testing::runUntilJobsHaveEnded());
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(onMainThread);
    EXPECT_FALSE(clip->isPreviewPending());
    EXPECT_EQ(clip->madePreviewImage().size(),
              MediaData::thumbnailForMovie(*clip->ffmovie()).size());
}

TEST_F(ClipPreviewMakerTest, AReceiverGoneBeforeItsAnswerGetsNoneAndTheOthersStillDo)
{
    const MediaDataRef first = clipWaitingForItsThumbnail(ClipFixtures::shared().colour("red", 2));
    const MediaDataRef second
        = clipWaitingForItsThumbnail(ClipFixtures::shared().colour("blue", 2));
    ASSERT_TRUE(first->movie() && second->movie());
    auto gone = std::make_unique<QObject>();
    QObject stays;
    bool goneAnswered = false;
    bool staysAnswered = false;
    maker.request(first, gone.get(), [&] { goneAnswered = true; });
    maker.request(second, &stays, [&] { staysAnswered = true; });
    gone.reset();
    ASSERT_TRUE(app_testing::runUntil([&] { return staysAnswered; }));
    EXPECT_FALSE(goneAnswered);
    EXPECT_FALSE(second->isPreviewPending());
}

// A page asks for many stills in one paint; each still's decoders were let go of on the clip's own
// queue, later, so that several clips' decoders (their frame threads and picture pools) were open
// at once while the queues caught up, and the memory their decodes freed stayed with the allocator.
TEST_F(ClipPreviewMakerTest, EachStillsDecodersCloseBeforeTheNextAndTheMemoryGoesBackAfterTheLast)
{
    const QString path = ClipFixtures::shared().colour("green", 2);
    ASSERT_FALSE(path.isEmpty());
    constexpr int kClips = 4;
    std::vector<MediaDataRef> clips;
    for (int i = 0; i < kClips; ++i) {
        clips.push_back(clipWaitingForItsThumbnail(path));
        ASSERT_TRUE(clips.back()->movie());
        // Opening lets its decoders go on the clip's queue too.
        clips.back()->ffmovie()->flushOperation();
    }
    const int decodersBefore = LMFFMediaStream::openDecoderCount();
    const quint64 madeBefore = maker.picturesMade();
    QObject row;
    std::vector<int> decodersAtAnswer;
    for (const auto &clip : clips)
        maker.request(
            clip, &row, [&] { decodersAtAnswer.push_back(LMFFMediaStream::openDecoderCount()); });
    ASSERT_TRUE(app_testing::runUntil([&] { return maker.pendingCount() == 0; }));
    EXPECT_EQ(maker.picturesMade() - madeBefore, quint64(kClips));
    // An answer comes before the next still starts.
    EXPECT_EQ(decodersAtAnswer, std::vector<int>(kClips, decodersBefore));
    for (const auto &clip : clips)
        EXPECT_FALSE(clip->isPreviewPending());
    EXPECT_EQ(maker.memoryReturnedAfter(), maker.picturesMade())
        << "the memory goes back with the last still of the queue";
}

// Regression: the memory that the stills made behind a thousand-title page had freed stayed with
// their threads' arenas when the video editor held the queue, under the editor's own peak.
TEST_F(ClipPreviewMakerTest, AHoldGivesBackAtOnceWhatTheStillsEndedBeforeItFreed)
{
    const QString path = ClipFixtures::shared().colour("blue", 2);
    ASSERT_FALSE(path.isEmpty());
    std::vector<MediaDataRef> clips;
    for (int i = 0; i < 4; ++i) {
        clips.push_back(clipWaitingForItsThumbnail(path));
        ASSERT_TRUE(clips.back()->movie());
        clips.back()->ffmovie()->flushOperation();
    }
    QObject row;
    int answers = 0;

    // Nothing made yet: nothing to give back.
    maker.hold();
    EXPECT_EQ(maker.holdReturns(), 0);
    maker.release();

    // A queue that drained gave its memory back after its last still already.
    maker.request(clips[0], &row, [&] { ++answers; });
    ASSERT_TRUE(app_testing::runUntil([&] { return maker.pendingCount() == 0; }));
    ASSERT_EQ(maker.memoryReturnedAfter(), maker.picturesMade());
    maker.hold();
    EXPECT_EQ(maker.holdReturns(), 0);
    maker.release();

    // A hold while the queue works, after one of its stills ended: that one's memory goes back
    // now, the one being made gives its own back when it ends.
    const quint64 made = maker.picturesMade();
    for (int i = 1; i < 4; ++i)
        maker.request(clips[size_t(i)], &row, [&] { ++answers; });
    ASSERT_TRUE(app_testing::runUntil(
        [&] { return maker.picturesMade() == made + 2 && maker.isMaking(); }));
    maker.hold();
    EXPECT_EQ(maker.holdReturns(), 1);
    // A second hold over the first, and a hold again with no still ended since: nothing more.
    maker.hold();
    maker.release();
    maker.release();
    maker.hold();
    EXPECT_EQ(maker.holdReturns(), 1);
    ASSERT_TRUE(app_testing::runUntil([&] { return !maker.isMaking(); }));
    EXPECT_EQ(maker.memoryReturnedAfter(), maker.picturesMade());
    maker.release();
    ASSERT_TRUE(app_testing::runUntil([&] { return answers == 4; }));
    EXPECT_EQ(maker.pendingCount(), 0);
}

// What an element's bitmap of drawn pixels shows of picture.
QImage elementShows(const QImage &picture, QSize drawn)
{
    Platterkit::render::MenuBitmap bitmap{QSizeF(drawn)};
    Platterkit::render::drawImageIntoContext(picture, bitmap.painter());
    return bitmap.finish();
}

// Regression: a page of a thousand elements had every clip keep its full-size thumbnail (some
// 390 KB each) for as long as the project was open, for elements a few pixels wide.
TEST_F(ClipPreviewMakerTest, APageElementKeepsItsOwnCopyAtItsSizeAndTheClipKeepsNone)
{
    const QString path = ClipFixtures::shared().fullHd10s();
    ASSERT_FALSE(path.isEmpty());
    const MediaDataRef clip = clipWaitingForItsThumbnail(path);
    ASSERT_TRUE(clip->movie());
    auto title = std::make_shared<DVDTitleData>();
    title->setMediaArray({clip});
    // Narrower than the clip: the element shows the middle of the picture, as it would show the
    // thumbnail itself.
    const QSize drawn(90, 70);
    EXPECT_TRUE(title->canvasPreviewImage(drawn).isNull()) << "the page does not wait for it";
    QImage copy;
    ASSERT_TRUE(app_testing::runUntil([&] {
        copy = title->canvasPreviewImage(drawn);
        return !copy.isNull();
    }));
    EXPECT_EQ(copy.size(), drawn);
    EXPECT_TRUE(clip->isPreviewPending()) << "the clip kept the thumbnail made for the page";
    EXPECT_EQ(title->canvasPreviewImage(drawn).cacheKey(), copy.cacheKey()) << "made once";
    const QImage full = MediaData::thumbnailForMovie(*clip->ffmovie());
    ASSERT_FALSE(full.isNull());
    EXPECT_EQ(elementShows(copy, drawn), elementShows(full, drawn));

    // Another size is made from the clip again; a thumbnail set on the clip replaces the copies.
    const QSize larger(160, 90);
    ASSERT_TRUE(app_testing::runUntil([&] { return !title->canvasPreviewImage(larger).isNull(); }));
    EXPECT_EQ(elementShows(title->canvasPreviewImage(larger), larger), elementShows(full, larger));
    QImage blue(48, 27, QImage::Format_RGB888);
    blue.fill(Qt::blue);
    clip->setPreviewImage(blue);
    const QImage replaced = title->canvasPreviewImage(drawn);
    ASSERT_EQ(replaced.size(), drawn);
    EXPECT_EQ(replaced.pixelColor(45, 35), QColor(Qt::blue));
}

// The shared cache of element copies at a bound of a test's choosing, emptied before and after.
class CopyCacheBound
{
public:
    explicit CopyCacheBound(std::size_t bytes)
        : m_saved(ThumbnailCopyCache::shared().byteLimit())
    {
        ThumbnailCopyCache::shared().clear();
        ThumbnailCopyCache::shared().setByteLimit(bytes);
    }
    ~CopyCacheBound()
    {
        ThumbnailCopyCache::shared().clear();
        ThumbnailCopyCache::shared().setByteLimit(m_saved);
    }

private:
    std::size_t m_saved;
};

// Regression: a page of a thousand title elements kept a copy of every title's thumbnail at each
// size it was drawn (some 175 KB a title, 175 MB for the page) for as long as the project was open.
// The copies now share one bound; one dropped comes back, the same pixels, from the clip's compact
// thumbnail, and the clip is not decoded again for it.
TEST_F(ClipPreviewMakerTest, ElementCopiesOfManyTitlesStayWithinTheBoundAndComeBackWithoutADecode)
{
    const QString path = ClipFixtures::shared().fullHd10s();
    ASSERT_FALSE(path.isEmpty());
    const QSize drawn(90, 70);
    const std::size_t copyBytes = std::size_t(drawn.width()) * drawn.height() * 4;
    constexpr int kHeld = 5;
    const CopyCacheBound bound(kHeld * copyBytes);
    constexpr int kTitles = 16;
    std::vector<DVDTitleDataRef> titles;
    for (int i = 0; i < kTitles; ++i) {
        auto title = std::make_shared<DVDTitleData>();
        title->setMediaArray({clipWaitingForItsThumbnail(path)});
        ASSERT_TRUE(title->mediaArray().first()->movie());
        titles.push_back(title);
    }
    // As a page asks at each paint until every picture is there.
    std::vector<QImage> first(kTitles);
    ASSERT_TRUE(app_testing::runUntil(
        [&] {
            bool all = true;
            for (int i = 0; i < kTitles; ++i) {
                if (first[i].isNull())
                    first[i] = titles[i]->canvasPreviewImage(drawn);
                all = all && !first[i].isNull();
            }
            return all;
        },
        120000));
    ThumbnailCopyCache &cache = ThumbnailCopyCache::shared();
    EXPECT_LE(cache.keptBytes(), kHeld * copyBytes);
    EXPECT_EQ(cache.count(), kHeld);

    const quint64 made = ClipPreviewMaker::shared().picturesMade();
    for (int i = 0; i < kTitles; ++i) {
        const MediaDataRef clip = titles[i]->mediaArray().first();
        SCOPED_TRACE(i);
        EXPECT_TRUE(clip->isPreviewPending()) << "the clip keeps no whole thumbnail";
        // The whole thumbnail is 480 x 270 at three bytes a pixel; its JPEG a small part of it.
        EXPECT_GT(clip->compactPreviewBytes(), 0);
        EXPECT_LT(clip->compactPreviewBytes(), 480 * 270 * 3 / 8);
        EXPECT_TRUE(titles[i]->showsCanvasThumbnail(drawn));
        const QImage again = titles[i]->canvasPreviewImage(drawn);
        ASSERT_EQ(again.size(), drawn);
        EXPECT_EQ(again, first[i]) << "the same pixels at every paint";
    }
    EXPECT_EQ(ClipPreviewMaker::shared().picturesMade(), made) << "no clip decoded again";
    EXPECT_EQ(ClipPreviewMaker::shared().pendingCount(), 0);
    EXPECT_LE(cache.keptBytes(), kHeld * copyBytes);

    // The thumbnail kept whole later (a save, the title list) shows the same pixels.
    const MediaDataRef clip = titles[0]->mediaArray().first();
    EXPECT_EQ(clip->previewImage(), clip->preparedPreviewImage());
    EXPECT_EQ(clip->compactPreviewBytes(), 0) << "kept once";
    EXPECT_EQ(elementShows(clip->previewImage(), drawn), elementShows(first[0], drawn));
}

// The cache drops the copy used longest ago, and a clip gone finds no copy, even one made at its
// address by another clip.
TEST_F(ClipPreviewMakerTest, TheCopyCacheDropsTheLeastRecentlyUsedAndForgetsClipsGone)
{
    const QSize drawn(10, 10);
    const std::size_t copyBytes = 10 * 10 * 4;
    ThumbnailCopyCache cache(2 * copyBytes);
    const auto copyOf = [&](Qt::GlobalColor colour) {
        QImage image(drawn, QImage::Format_ARGB32_Premultiplied);
        image.fill(colour);
        return image;
    };
    auto a = std::make_shared<MediaData>();
    auto b = std::make_shared<MediaData>();
    auto c = std::make_shared<MediaData>();
    cache.insert(a, 1, copyOf(Qt::red));
    cache.insert(b, 1, copyOf(Qt::green));
    EXPECT_FALSE(cache.find(a.get(), 1, drawn).isNull()) << "a is used again";
    cache.insert(c, 1, copyOf(Qt::blue));
    EXPECT_FALSE(cache.find(a.get(), 1, drawn).isNull());
    EXPECT_TRUE(cache.find(b.get(), 1, drawn).isNull()) << "b was used longest ago";
    EXPECT_FALSE(cache.find(c.get(), 1, drawn).isNull());
    EXPECT_TRUE(cache.find(a.get(), 2, drawn).isNull()) << "another generation";
    EXPECT_TRUE(cache.find(a.get(), 1, QSize(20, 20)).isNull()) << "another size";
    EXPECT_EQ(cache.keptBytes(), 2 * copyBytes);

    const MediaData *address = c.get();
    c.reset();
    EXPECT_TRUE(cache.find(address, 1, drawn).isNull()) << "the clip is gone";
    // A copy larger than the bound is not held.
    cache.insert(a, 3, QImage(QSize(100, 100), QImage::Format_ARGB32_Premultiplied));
    EXPECT_LE(cache.keptBytes(), 2 * copyBytes);
}

} // namespace

// Regression: the video editor's player decoded beside the stills a page of a thousand elements
// asked for, whose queue ran on behind the sheet: each still's decoders were open while the
// editor's were, and the editor's memory grew with the project.
TEST_F(ClipPreviewMakerTest, AHeldMakerStartsNoStillUntilTheLastHoldIsLetGo)
{
    const QString path = ClipFixtures::shared().colour("yellow", 2);
    ASSERT_FALSE(path.isEmpty());
    std::vector<MediaDataRef> clips;
    for (int i = 0; i < 3; ++i) {
        clips.push_back(clipWaitingForItsThumbnail(path));
        ASSERT_TRUE(clips.back()->movie());
        clips.back()->ffmovie()->flushOperation();
    }
    QObject row;
    int answers = 0;
    const quint64 madeBefore = maker.picturesMade();

    // A hold before the requests: nothing starts, nothing is decoded, the requests wait.
    maker.hold();
    maker.hold();
    maker.request(clips[0], &row, [&] { ++answers; });
    maker.request(clips[1], &row, [&] { ++answers; });
    // A still started regardless would be counted at its start and answered by its job's end.
    ASSERT_TRUE(app_testing::runUntilJobsHaveEnded());
    EXPECT_EQ(maker.picturesMade(), madeBefore);
    EXPECT_EQ(maker.pendingCount(), 2);
    EXPECT_EQ(answers, 0);
    EXPECT_TRUE(clips[0]->isPreviewPending());
    // One hold of two let go is still a hold.
    maker.release();
    ASSERT_TRUE(app_testing::runUntilJobsHaveEnded());
    EXPECT_EQ(maker.picturesMade(), madeBefore);
    maker.release();
    EXPECT_FALSE(maker.isHeld());
    ASSERT_TRUE(app_testing::runUntil([&] { return maker.pendingCount() == 0; }));
    EXPECT_EQ(answers, 2);
    EXPECT_EQ(maker.picturesMade() - madeBefore, 2u);

    // A hold while a still is being made: that one is called off and gives its memory back,
    // unanswered; it and the next wait.
    maker.request(clips[2], &row, [&] { ++answers; });
    QObject other;
    maker.request(clips[0], &other, [&] { ++answers; });
    ASSERT_EQ(maker.pendingCount(), 2);
    ASSERT_TRUE(maker.isMaking());
    maker.hold();
    ASSERT_TRUE(app_testing::runUntil([&] { return !maker.isMaking(); }));
    // The hold's own work (the memory's return) has ended and handed back what it had.
    ASSERT_TRUE(app_testing::runUntilJobsHaveEnded());
    EXPECT_FALSE(maker.isMaking());
    EXPECT_EQ(maker.stillsStopped(), 1);
    EXPECT_EQ(answers, 2);
    EXPECT_EQ(maker.pendingCount(), 2);
    EXPECT_TRUE(clips[2]->isPreviewPending());
    EXPECT_EQ(maker.memoryReturnedAfter(), maker.picturesMade())
        << "the still made when the hold came gives its memory back";
    maker.release();
    ASSERT_TRUE(app_testing::runUntil([&] { return answers == 4; }));
    EXPECT_FALSE(clips[2]->isPreviewPending());
    EXPECT_EQ(maker.pendingCount(), 0);
}
