// The maker of the thumbnails that clips read from a project leave for later: answers on the main
// thread, once per receiver and clip, and none to a receiver that is gone.

#include "Platterkit/render/MenuBitmap.h"
#include "Platterkit/render/MenuElementRenderer.h"
#include "app/AppExtention/Convert/ClipPreviewMaker.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "platform/MainThread.h"
#include "support/AppFakes.h"
#include "support/ClipFixtures.h"

#include <QObject>
#include <gtest/gtest.h>
#include <memory>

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
    app_testing::runUntil([] { return false; }, 200);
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

} // namespace
