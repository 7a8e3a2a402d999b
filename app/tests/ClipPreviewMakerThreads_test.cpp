// The still queue's job against the main thread's holds: a hold calls off the still being decoded
// on the job, and the still is made again once the hold is let go. Built for ThreadSanitizer too,
// so it starts no child process: it reads the engine's test media, made ahead by its media maker.

#include "Reelsmith/media/LMFFMediaStream.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/Convert/ClipPreviewMaker.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "support/AppFakes.h"
#include "testsupport/MediaFixtures.h"

#include <QObject>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

MediaDataRef clipWaitingForItsThumbnail(const QString &path)
{
    auto clip = std::make_shared<MediaData>();
    clip->loadWithPath(path, QImage(), MediaData::PreviewTiming::WhenAsked);
    return clip;
}

class ClipPreviewMakerThreads : public ::testing::Test
{
protected:
    void SetUp() override { app_testing::application(); }
    ClipPreviewMaker maker;
};

class ClipPreviewMakerHold : public ClipPreviewMakerThreads,
                             public ::testing::WithParamInterface<bool>
{
};

// Regression: the video editor's hold let the still being decoded run to its end, its decoder
// pictures and tables held all the while the editor opened. Called off, the still must neither
// be answered blank nor lost: once let go it is made again, first, with the picture a still made
// without a hold has. Both ways of asking: the clip keeps the picture, or the page takes it.
TEST_P(ClipPreviewMakerHold, AHoldStopsTheStillBeingMadeWhichIsMadeAgainFirstOnceLetGo)
{
    const bool pageTakesIt = GetParam();
    const QString path = fixtures::MediaFixtures::shared().testsrc2SineMp4(6);
    ASSERT_FALSE(path.isEmpty()) << fixtures::MediaFixtures::shared().lastError().toStdString();
    const MediaDataRef reference = clipWaitingForItsThumbnail(path);
    ASSERT_TRUE(reference->ffmovie());
    const QImage expected = MediaData::thumbnailForMovie(*reference->ffmovie());
    ASSERT_FALSE(expected.isNull());

    std::vector<MediaDataRef> clips;
    for (int i = 0; i < 2; ++i) {
        clips.push_back(clipWaitingForItsThumbnail(path));
        ASSERT_TRUE(clips.back()->ffmovie());
        clips.back()->ffmovie()->flushOperation();
    }
    reference->ffmovie()->flushOperation();
    const int decodersBefore = LMFFMediaStream::openDecoderCount();
    const quint64 madeBefore = maker.picturesMade();
    QObject row;
    std::vector<int> answered;
    std::vector<QImage> delivered(clips.size());
    for (int i = 0; i < int(clips.size()); ++i) {
        if (pageTakesIt)
            maker.requestPicture(clips[size_t(i)], &row, [&, i](const QImage &picture) {
                answered.push_back(i);
                delivered[size_t(i)] = picture;
            });
        else
            maker.request(clips[size_t(i)], &row, [&, i] { answered.push_back(i); });
    }
    // The first still's job has started; a decode of a few pictures takes far longer than this.
    ASSERT_TRUE(maker.isMaking());
    maker.hold();
    ASSERT_TRUE(app_testing::runUntil([&] { return !maker.isMaking(); }));
    EXPECT_EQ(maker.stillsStopped(), 1);
    EXPECT_TRUE(answered.empty()) << "a still called off is no answer";
    EXPECT_TRUE(clips[0]->isPreviewPending()) << "nothing blank or failed is kept";
    EXPECT_TRUE(clips[0]->madePreviewImage().isNull());
    EXPECT_EQ(clips[0]->compactPreviewBytes(), 0);
    EXPECT_EQ(maker.pendingCount(), 2) << "no still is lost";
    EXPECT_EQ(LMFFMediaStream::openDecoderCount(), decodersBefore)
        << "the decoders of the still called off are gone";
    // Nothing starts while held: not when the still called off came back, nor once the work the
    // hold started (its memory's return) has ended and handed back what it had.
    ASSERT_TRUE(app_testing::runUntilJobsHaveEnded());
    EXPECT_EQ(maker.picturesMade(), madeBefore + 1);
    EXPECT_FALSE(maker.isMaking());

    maker.release();
    ASSERT_TRUE(app_testing::runUntil([&] { return answered.size() == clips.size(); }));
    EXPECT_EQ(answered, (std::vector<int>{0, 1})) << "the still called off goes first";
    EXPECT_EQ(maker.stillsStopped(), 1);
    EXPECT_EQ(maker.picturesMade(), madeBefore + 3);
    EXPECT_EQ(maker.pendingCount(), 0);
    for (size_t i = 0; i < clips.size(); ++i) {
        const QImage shown = pageTakesIt ? delivered[i] : clips[i]->madePreviewImage();
        EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB888),
                  expected.convertToFormat(QImage::Format_RGB888))
            << "clip " << i;
        EXPECT_EQ(clips[i]->isPreviewPending(), pageTakesIt) << "clip " << i;
        if (pageTakesIt) {
            EXPECT_GT(clips[i]->compactPreviewBytes(), 0) << "clip " << i;
        }
    }
    EXPECT_EQ(LMFFMediaStream::openDecoderCount(), decodersBefore);
}

INSTANTIATE_TEST_SUITE_P(
    KeptOrTaken, ClipPreviewMakerHold, ::testing::Values(false, true), [](const auto &info) {
        return info.param ? std::string("PageTakesIt") : std::string("ClipKeepsIt");
    });

// Holds and releases from the main thread wherever the job's stills are in their decodes:
// every still is answered once, with a picture, however many were called off on the way.
TEST_F(ClipPreviewMakerThreads, HoldsComingAtAnyMomentLoseNoStillAndAnswerEachOnce)
{
    const QString path = fixtures::MediaFixtures::shared().testsrc2SineMp4(6);
    ASSERT_FALSE(path.isEmpty());
    constexpr int kClips = 6;
    std::vector<MediaDataRef> clips;
    for (int i = 0; i < kClips; ++i) {
        clips.push_back(clipWaitingForItsThumbnail(path));
        ASSERT_TRUE(clips.back()->ffmovie());
    }
    const quint64 madeBefore = maker.picturesMade();
    QObject row;
    std::vector<int> answers(kClips, 0);
    for (int i = 0; i < kClips; ++i)
        maker.request(clips[size_t(i)], &row, [&, i] { ++answers[size_t(i)]; });
    // A hold on some turn of the loop while each of the first stills is being made, wherever
    // its decode is then, let go on the next turn.
    quint64 heldAt = 0;
    int holds = 0;
    ASSERT_TRUE(app_testing::runUntil(
        [&] {
            if (maker.isHeld()) {
                maker.release();
            } else if (maker.isMaking() && maker.picturesMade() != heldAt && holds < 8) {
                heldAt = maker.picturesMade();
                ++holds;
                maker.hold();
            }
            return maker.pendingCount() == 0;
        },
        60000));
    if (maker.isHeld())
        maker.release();
    // A second answer would come from a still made again: by the end of every job it has.
    ASSERT_TRUE(app_testing::runUntilJobsHaveEnded());
    EXPECT_EQ(answers, std::vector<int>(kClips, 1));
    EXPECT_EQ(maker.picturesMade() - madeBefore, quint64(kClips + maker.stillsStopped()));
    for (const auto &clip : clips) {
        EXPECT_FALSE(clip->isPreviewPending());
        EXPECT_FALSE(clip->madePreviewImage().isNull());
    }
}

} // namespace
