// The editor preview's composer: pictures made on its own thread at the size shown, only the
// latest request served, nothing told once it is gone.

#include "app/videoeditor/View/COMVEPreviewComposer.h"
#include "platform/MainThread.h"
#include "testsupport/EventLoop.h"

#include <QObject>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A uniformly coloured picture, 320x180 unless a size is given, converted into the editor's image
// type.
Reelsmith::imaging::Image solid(QColor colour, QSize size = QSize(320, 180))
{
    QImage image(size, QImage::Format_RGBA8888);
    image.fill(colour);
    return Reelsmith::imaging::Image::fromQImage(image);
}

TEST(COMVEPreviewComposer, MakesTheLatestPictureAtTheSizeShownOffTheMainThread)
{
    fixtures::application();
    QObject context;
    int readies = 0;
    COMVEPreviewComposer composer(&context, [&] { ++readies; });
    // Before any request the latest picture has serial 0, so the first real one is told apart by
    // serial 1.
    EXPECT_EQ(composer.latest().serial, 0u);

    // Starts true so the test fails if the producer never runs; atomic because the producer writes
    // it from another thread.
    std::atomic<bool> onMainThread{true};
    // A 320x180 source drawn at the 160x90 size shown, tagged with serial 1.
    composer.request(
        [&] {
            onMainThread = platform::isMainThread();
            return solid(Qt::red);
        },
        QSizeF(320, 180),
        QSize(160, 90),
        1);
    ASSERT_TRUE(fixtures::spinUntil([&] { return readies >= 1; }));
    EXPECT_FALSE(onMainThread.load());
    const COMVEPreviewComposer::Picture first = composer.latest();
    EXPECT_EQ(first.serial, 1u);
    ASSERT_EQ(first.image.size(), QSize(160, 90));
    EXPECT_EQ(first.image.pixelColor(80, 45), QColor(Qt::red));

    // A burst: whatever waits is replaced, and the last one asked for is the one shown.
    for (quint64 serial = 2; serial <= 30; ++serial) {
        // Only serial 30 is blue, so a blue result proves the last of the burst was served.
        const QColor colour = serial == 30 ? QColor(Qt::blue) : QColor(Qt::green);
        composer.request(
            [colour] { return solid(colour); }, QSizeF(320, 180), QSize(96, 54), serial);
    }
    ASSERT_TRUE(fixtures::spinUntil([&] { return composer.latest().serial == 30; }));
    // Lets any queued readiness notices run before they are counted, so the bound covers all of
    // them.
    EXPECT_TRUE(fixtures::spinUntilPostedCallsHaveRun());
    // At most one notice per request: the first plus at most 29 from the burst.
    EXPECT_LE(readies, 30);
    const COMVEPreviewComposer::Picture last = composer.latest();
    ASSERT_EQ(last.image.size(), QSize(96, 54));
    EXPECT_EQ(last.image.pixelColor(48, 27), QColor(Qt::blue));
}

TEST(COMVEPreviewComposer, NothingToDrawGivesANullPicture)
{
    // A null image, an empty source size or an empty target size each make compose answer a null
    // picture.
    EXPECT_TRUE(COMVEPreviewComposer::compose({}, QSizeF(320, 180), QSize(160, 90)).isNull());
    EXPECT_TRUE(COMVEPreviewComposer::compose(solid(Qt::red), QSizeF(), QSize(160, 90)).isNull());
    EXPECT_TRUE(COMVEPreviewComposer::compose(solid(Qt::red), QSizeF(320, 180), QSize()).isNull());
}

TEST(COMVEPreviewComposer, AComposerThatIsGoneTellsNothing)
{
    fixtures::application();
    QObject context;
    int readies = 0;
    {
        COMVEPreviewComposer composer(&context, [&] { ++readies; });
        // The composer goes out of scope right after queuing five full-HD requests.
        for (quint64 serial = 1; serial <= 5; ++serial)
            composer.request([] { return solid(Qt::red, QSize(1920, 1080)); },
                             QSizeF(1920, 1080),
                             QSize(960, 540),
                             serial);
    }
    // Once every posted call has run, none has reached the callback: no notice outlives the
    // composer.
    EXPECT_TRUE(fixtures::spinUntilPostedCallsHaveRun());
    EXPECT_EQ(readies, 0);
}

} // namespace
