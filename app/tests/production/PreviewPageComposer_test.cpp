// The preview's menu pages drawn on jobs: a request returns before its picture is drawn, a page of
// a few title pictures looks exactly as the page draws itself, a page of hundreds of titles (hard
// links of one small clip) is drawn with at most one title's decoders open at a time, requests
// that come while a picture is drawn give way to the newest, and a clip that goes while its
// picture is drawn hears nothing of it.

#include "Platterkit/model/DVDMenu.h"
#include "Reelsmith/imaging/Renderer.h"
#include "Reelsmith/media/LMFFMediaStream.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/production/DVDMenuVideo.h"
#include "app/production/DVDMenuVideoClip.h"
#include "app/production/PreviewPageComposer.h"
#include "support/AppFakes.h"
#include "support/ClipFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace app_testing;
using Discwright::PreviewPageComposer;

const bool kSilentAudio = qputenv("SDL_AUDIODRIVER", "dummy");

// Generous: the sanitizers and a busy machine slow decoding down.
constexpr int kTimeoutMs = 120000;

// A page of titles, each on its own clip, laid out in a grid of small title slots. The titles live
// as long as the page: the slots do not keep their jumps.
struct TitlePage
{
    std::shared_ptr<DVDMenu> menu;
    QList<std::shared_ptr<DVDTitleData>> titles;
};

// count title slots whose clips are hard links (in folder) of one small colour clip.
TitlePage titlePage(int count, const QTemporaryDir &folder)
{
    TitlePage made;
    const QString clip = ClipFixtures::shared().colour(QStringLiteral("red"), 2);
    EXPECT_FALSE(clip.isEmpty());
    if (clip.isEmpty())
        return made;
    made.menu = std::make_shared<DVDMenu>();
    made.menu->setMenuSize(QSizeF(640, 480));
    made.menu->setDuration(10);
    // The grid fills 600 x 440 of the 640 x 480 page.
    const int columns = std::max(1, int(std::ceil(std::sqrt(count * 4.0 / 3.0))));
    const int rows = (count + columns - 1) / columns;
    const double side = std::min(600.0 / columns, 440.0 / std::max(1, rows));
    QList<DVDMenuItemRef> items;
    for (int i = 0; i < count; ++i) {
        const QString link = QDir(folder.path()).filePath(QStringLiteral("clip-%1.mp4").arg(i));
        if (::link(QFile::encodeName(clip).constData(), QFile::encodeName(link).constData()) != 0) {
            ADD_FAILURE() << "cannot link " << link.toStdString();
            return made;
        }
        const auto media = MediaData::mediaDataWithPath(link);
        EXPECT_TRUE(media && media->movie()) << link.toStdString();
        if (!media || !media->movie())
            return made;
        auto title = std::make_shared<DVDTitleData>();
        title->setMediaArray({media});
        media->setSuperData(title);
        auto slot = makeTitleSlot(
            QRectF(20 + (i % columns) * side, 20 + (i / columns) * side, side - 4, side - 4));
        slot->setJump(title);
        items.append(slot);
        made.titles.append(title);
    }
    made.menu->setItems(items);
    return made;
}

// A page picture as opaque pixels, top row first.
QImage pixelsOf(const Reelsmith::imaging::Image &picture)
{
    return Reelsmith::imaging::renderToImage(picture, QRect(0, 0, 640, 480))
        .convertToFormat(QImage::Format_RGBX8888);
}

// The largest of the process's open decoders while the event loop runs until done holds.
struct DecoderWatch
{
    bool runUntil(const std::function<bool()> &done)
    {
        return app_testing::runUntil(
            [&] {
                most = std::max(most, LMFFMediaStream::openDecoderCount());
                return done();
            },
            kTimeoutMs);
    }
    int most = 0;
};

TEST(PreviewPageComposer, APageOfFewTitlesIsDrawnOnAJobAsThePageDrawsItself)
{
    application();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const TitlePage page = titlePage(4, folder);
    ASSERT_TRUE(page.menu);
    const auto video = DVDMenuVideo::menuVideoWithMenu(page.menu);
    auto receiver = std::make_unique<QObject>();
    PreviewPageComposer composer(video, receiver.get());

    const qint64 times[] = {0, 400000, 1200000};
    for (const qint64 t : times) {
        SCOPED_TRACE(t);
        Reelsmith::imaging::Image drawn;
        bool done = false;
        composer.request(t, [&](const Reelsmith::imaging::Image &picture) {
            drawn = picture;
            done = true;
        });
        EXPECT_FALSE(done) << "the picture is drawn on a job, not in the request";
        EXPECT_TRUE(composer.isBusy());
        ASSERT_TRUE(runUntil([&] { return done; }, kTimeoutMs));
        EXPECT_FALSE(composer.keepsElementsStill()) << "a few titles move as they always did";

        // The same page drawn again here, from a fresh start of its titles' pictures.
        const auto reference = DVDMenuVideo::menuVideoWithMenu(page.menu);
        reference->setCurrentTime(0);
        const QImage expected = reference->frameImageAtTime(t)->currentCIImage();
        ASSERT_FALSE(drawn.isNull());
        EXPECT_EQ(pixelsOf(drawn), expected);
        video->setCurrentTime(0);
    }
    EXPECT_EQ(composer.composedCount(), 3);
}

TEST(PreviewPageComposer, APageOfHundredsOfTitlesOpensOneTitlesDecodersAtATime)
{
    application();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const TitlePage page = titlePage(300, folder);
    ASSERT_EQ(page.titles.size(), 300);
    const auto video = DVDMenuVideo::menuVideoWithMenu(page.menu);
    auto receiver = std::make_unique<QObject>();
    PreviewPageComposer composer(video, receiver.get());

    const int before = LMFFMediaStream::openDecoderCount();
    Reelsmith::imaging::Image drawn;
    int pictures = 0;
    const auto ask = [&](qint64 t) {
        composer.request(t, [&](const Reelsmith::imaging::Image &picture) {
            drawn = picture;
            ++pictures;
        });
    };
    ask(0);
    EXPECT_EQ(pictures, 0) << "the request returns before the page is drawn";
    EXPECT_EQ(composer.composedCount(), 0);
    DecoderWatch watch;
    ASSERT_TRUE(watch.runUntil([&] { return pictures == 1; }));
    EXPECT_TRUE(composer.keepsElementsStill());
    // The player asks again at every tick while the page plays; the titles fill in meanwhile.
    qint64 t = 0;
    ASSERT_TRUE(watch.runUntil([&] {
        if (!composer.isBusy()) {
            if (composer.stillsToMake() == 0)
                return true;
            ask(t += 40000);
        }
        return false;
    }));
    // One title's clip holds a video and an audio decoder.
    EXPECT_LE(watch.most, before + 2) << "at most one title's decoders are open at a time";
    EXPECT_LE(LMFFMediaStream::openDecoderCount(), before) << "and none is left open";
    for (const auto &title : page.titles)
        EXPECT_FALSE(title->item_segment_movie()) << "no title plays its moving picture";

    // The page after the last still: the red clip shows in the last slot, as in the first.
    ask(t += 40000);
    const int made = pictures;
    ASSERT_TRUE(runUntil([&] { return pictures > made; }, kTimeoutMs));
    ASSERT_FALSE(drawn.isNull());
    const QImage picture = pixelsOf(drawn);
    for (const auto &slot : {page.menu->items().first(), page.menu->items().last()}) {
        const QRectF frame = slot->frame();
        // The page's pixels have y down; the slot's frame has it up.
        const QColor centre = picture.pixelColor(int(frame.center().x()),
                                                 picture.height() - 1 - int(frame.center().y()));
        EXPECT_GT(centre.red(), 200);
        EXPECT_LT(centre.green(), 60);
    }

    // Later pictures are the same still page, drawn without opening anything.
    DecoderWatch later;
    ask(3000000);
    ASSERT_TRUE(later.runUntil([&] { return !composer.isBusy(); }));
    EXPECT_LE(later.most, before);
    EXPECT_EQ(pixelsOf(drawn), picture);
}

TEST(PreviewPageComposer, RequestsWhileAPictureIsDrawnGiveWayToTheNewest)
{
    application();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const TitlePage page = titlePage(2, folder);
    ASSERT_TRUE(page.menu);
    auto receiver = std::make_unique<QObject>();
    PreviewPageComposer composer(DVDMenuVideo::menuVideoWithMenu(page.menu), receiver.get());
    QList<int> answered;
    for (int i = 0; i < 4; ++i)
        composer.request(i * 100000,
                         [&answered, i](const Reelsmith::imaging::Image &) { answered.append(i); });
    ASSERT_TRUE(runUntil([&] { return !composer.isBusy(); }, kTimeoutMs));
    EXPECT_EQ(answered, (QList<int>{0, 3})) << "the first, then only the newest that waited";
    EXPECT_EQ(composer.composedCount(), 2);

    composer.request(0, [&answered](const Reelsmith::imaging::Image &) { answered.append(9); });
    composer.cancel();
    EXPECT_FALSE(composer.isBusy());
    // The cancelled picture's job ends on its own: what it would have answered has been handed
    // over by then.
    ASSERT_TRUE(app_testing::runUntilJobsHaveEnded(kTimeoutMs));
    EXPECT_EQ(answered, (QList<int>{0, 3})) << "a cancelled request is never answered";
}

TEST(PreviewPageComposer, AClipThatGoesWhileItsPageIsDrawnHearsNothing)
{
    application();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const TitlePage page = titlePage(40, folder);
    ASSERT_TRUE(page.menu);
    bool answered = false;
    {
        auto clip = std::make_shared<Discwright::DVDMenuVideoClip>(
            DVDMenuVideo::menuVideoWithMenu(page.menu));
        clip->decodeCurrentImageWithAction(
            [&answered](const Reelsmith::imaging::Image &) { answered = true; });
        EXPECT_FALSE(answered);
        EXPECT_TRUE(clip->composer().isBusy());
    }
    // The job ends on its own; its page goes on this thread.
    ASSERT_TRUE(app_testing::runUntilJobsHaveEnded(kTimeoutMs));
    EXPECT_FALSE(answered);
}

} // namespace
