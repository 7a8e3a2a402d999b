// The maker of the thumbnails that clips read from a project leave for later: answers on the main
// thread, once per receiver and clip, and none to a receiver that is gone.

#include "app/AppExtention/Convert/ClipPreviewMaker.h"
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

} // namespace
