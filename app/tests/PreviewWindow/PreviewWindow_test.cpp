// The preview window over the simulated DVD player, under the offscreen platform with SDL's silent
// audio driver: a disc of 6 s titles of test pictures with a 440 Hz tone. Hover, click, seek,
// Menu, the letterbox margin, the seek bar's drags, the sound handed to the output, and closing:
// the player emptied and the main window back, also when closed before the main window went.

#include "Reelsmith/audio/LMOutputAudioGraph.h"
#include "Reelsmith/media/LMMediaSource.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/DVDLibraryExtention.h"
#include "app/AppExtention/Function/JobRunner.h"
#include "app/PreviewWindow/PreviewDisplayView.h"
#include "app/PreviewWindow/PreviewProgressView.h"
#include "app/PreviewWindow/PreviewWindowController.h"
#include "app/production/DVDPlayer.h"
#include "platform/StringTable.h"
#include "support/PlayerDisc.h"
#include "testsupport/MediaFixtures.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

namespace {

using namespace player_testing;

constexpr int64_t kSecond = 1000000;
// Generous: the sanitizers and a busy machine slow decoding and the event loop down.
constexpr int kTimeoutMs = 30000;

QApplication &application()
{
    static int argc = 1;
    static char name[] = "preview_window_test";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

bool runUntil(const std::function<bool()> &done, int limitMs = kTimeoutMs)
{
    QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Runs the event loop until no job of the application's runner is left and every call posted to
// the main thread before then has run, the jobs those calls started included: a job posts its
// delivery before it counts as ended, so whatever a job (a page's picture, a disc) would have
// handed over has been.
bool runUntilJobsHaveEnded(int limitMs = kTimeoutMs)
{
    QDeadlineTimer deadline(limitMs);
    const auto idle = [] { return Discwright::JobRunner::shared().activeCount() == 0; };
    do {
        if (!runUntil(idle, int(deadline.remainingTime())))
            return false;
        const auto marked = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(
            &application(), [marked] { *marked = true; }, Qt::QueuedConnection);
        if (!runUntil([&] { return *marked; }, int(deadline.remainingTime())))
            return false;
    } while (!idle());
    return true;
}

// Runs the event loop for ms, for what only the clock marks (see the callers).
void runFor(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class Environment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        qputenv("SDL_AUDIODRIVER", "dummy");
        application();
        platform::StringTable::install(platform::StringTable::fromFile(
            QStringLiteral(DW_BINARY_DIR "/resources/") + platform::StringTable::fileName()));
        DVDLibraryExtention::install(QStringLiteral(DW_BINARY_DIR "/resources"));
        QDir().mkpath(QStringLiteral("/tmp/shots/preview"));
    }
};
const auto *const environment = ::testing::AddGlobalTestEnvironment(new Environment);

VCMovieList toneClips(double seconds)
{
    const QString path = fixtures::MediaFixtures::shared().testsrc2SineMp4(6);
    VCMovieRef clip = VCMovie::movieWithSource(LMMediaSource::mediaWithPath(path));
    EXPECT_TRUE(clip && clip->movie()) << path.toStdString();
    if (!clip)
        return {};
    clip->setTrimStart(0);
    clip->setTrimStop(int64_t(seconds * kSecond));
    return {clip};
}

// The 440 Hz tone: zero crossings of the left channel over the samples.
double frequencyOf(const std::vector<float> &stereo)
{
    int crossings = 0;
    for (size_t i = 2; i < stereo.size(); i += 2)
        if ((stereo[i - 2] < 0) != (stereo[i] < 0))
            ++crossings;
    const double seconds = double(stereo.size() / 2) / LMAudioGraph::kSampleRate;
    return crossings / 2.0 / seconds;
}

class PreviewWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DiscOptions options;
        options.warning = false;
        options.titleSeconds = {{6.0}, {6.0}, {6.0}};
        disc = makePlayerDisc(options, toneClips);
        mainWindow.resize(400, 300);
        mainWindow.show();
        preview = std::make_unique<PreviewWindowController>(
            &mainWindow, [this] { return disc.dvd; }, [this] { ++closes; });
    }
    void TearDown() override
    {
        if (preview->isVisible())
            preview->reject();
        preview.reset();
        QCoreApplication::processEvents();
    }
    PreviewViewController &controls() { return *preview->previewController(); }
    DVDPlayer &player() { return *controls().player(); }
    PreviewDisplayView &display() { return *controls().displayView(); }
    // The widget point of a menu element's centre.
    QPoint pointOf(const DVDMenuItemRef &item)
    {
        const QSizeF page = disc.main->menuSize();
        const QRectF picture = PreviewDisplayView::pictureRect(
            QSizeF(display().currentFrame().size()), QRectF(display().rect()));
        const QPointF c = item->frame().center();
        return QPointF(picture.left() + c.x() / page.width() * picture.width(),
                       picture.bottom() - c.y() / page.height() * picture.height())
            .toPoint();
    }
    QRectF widgetRectOf(const DVDMenuItemRef &item)
    {
        const QSizeF page = disc.main->menuSize();
        const QRectF picture = PreviewDisplayView::pictureRect(
            QSizeF(display().currentFrame().size()), QRectF(display().rect()));
        const QRectF f = item->frame();
        const double sx = picture.width() / page.width(), sy = picture.height() / page.height();
        return QRectF(picture.left() + f.x() * sx,
                      picture.bottom() - (f.y() + f.height()) * sy,
                      f.width() * sx,
                      f.height() * sy);
    }
    void openOnTheMenu()
    {
        preview->showPreviewWindowWithAnimator();
        ASSERT_TRUE(preview->isVisible());
        ASSERT_TRUE(runUntil([&] {
            return player().current_play() == disc.main && !display().currentFrame().isNull();
        }));
        // The preview alone on screen, as a person sees it: until the main window goes, the
        // pointer may find that (blocked) window under it instead of the preview.
        ASSERT_TRUE(runUntil([&] { return !mainWindow.isVisible(); }));
    }

    PlayerDisc disc;
    QWidget mainWindow;
    std::unique_ptr<PreviewWindowController> preview;
    int closes = 0;
};

TEST_F(PreviewWindowTest, OpensOverTheMainWindowThenTakesItAwayAndGivesItBackOnClose)
{
    preview->showPreviewWindowWithAnimator();
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->windowModality(), Qt::WindowModal);
    EXPECT_LT(preview->windowOpacity(), 0.5) << "it fades in from 0.3";
    EXPECT_TRUE(mainWindow.isVisible()) << "the main window goes 0.4 s later";
    ASSERT_TRUE(runUntil([&] { return !mainWindow.isVisible(); }));
    EXPECT_TRUE(preview->isVisible());
    ASSERT_TRUE(runUntil([&] { return preview->windowOpacity() > 0.99; }));

    preview->reject();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(mainWindow.isVisible());
    EXPECT_EQ(player().dvd(), nullptr);
    EXPECT_TRUE(player().movies().isEmpty());
    EXPECT_FALSE(player().isPlay());
}

// The delayed hide outlived a quick close and took the main window away behind a closed preview.
TEST_F(PreviewWindowTest, ClosingWithinTheDelayCancelsTheMainWindowsHide)
{
    preview->showPreviewWindowWithAnimator();
    ASSERT_TRUE(preview->isMainWindowHidePending());
    preview->reject();
    EXPECT_FALSE(preview->isMainWindowHidePending());
    // Stays a wait on the clock: the hide was timed by the clock alone, and once cancelled nothing
    // marks the moment it would have come; this runs the loop past that moment.
    runFor(PreviewWindowController::kHideMainWindowDelayMs + 300);
    EXPECT_TRUE(mainWindow.isVisible());
    EXPECT_EQ(closes, 1);
}

TEST_F(PreviewWindowTest, HoverClickSeekMenuAndTheLetterbox)
{
    openOnTheMenu();
    if (HasFatalFailure())
        return;
    const DVDMenuItemRef button = disc.mainSlots[0];
    // Paused, so that only the highlight changes the picture: the page's picture at the paused
    // time is asked for now (as the next tick would), and every picture asked for has come.
    player().pause();
    player().updateCurrentImage();
    ASSERT_TRUE(runUntilJobsHaveEnded());
    const QImage before = display().grab().toImage();
    QTest::mouseMove(&display(), pointOf(button));
    EXPECT_FALSE(display().getDVDHighlightImage().isNull());
    const QImage after = display().grab().toImage();
    preview->grab().save(QStringLiteral("/tmp/shots/preview/menu_highlight.png"));
    ASSERT_EQ(before.size(), after.size());
    const QRectF allowed = widgetRectOf(button).adjusted(-3, -3, 3, 3);
    int changed = 0, outside = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) {
                ++changed;
                if (!allowed.contains(QPointF(x, y)))
                    ++outside;
            }
    // The hovered button before and after, side by side and enlarged, for a person to look at.
    const QRect around
        = allowed.adjusted(-20, -20, 20, 20).toAlignedRect().intersected(after.rect());
    QImage pair(around.width() * 2 + 4, around.height(), QImage::Format_RGB32);
    pair.fill(Qt::white);
    {
        QPainter painter(&pair);
        painter.drawImage(QPoint(0, 0), before.copy(around));
        painter.drawImage(QPoint(around.width() + 4, 0), after.copy(around));
    }
    pair.scaled(pair.size() * 3)
        .save(QStringLiteral("/tmp/shots/preview/menu_highlight_button.png"));
    EXPECT_GT(changed, 50) << "the highlight shows";
    EXPECT_EQ(outside, 0) << "and only over the button";

    // The left margin beside the 4:3 picture is no button.
    const QRectF picture = PreviewDisplayView::pictureRect(QSizeF(display().currentFrame().size()),
                                                           QRectF(display().rect()));
    ASSERT_GT(picture.left(), 4);
    QTest::mouseClick(&display(), Qt::LeftButton, {}, QPoint(2, pointOf(button).y()));
    EXPECT_EQ(player().current_play(), disc.main) << "a click on the letterbox is ignored";

    QTest::mouseClick(&display(), Qt::LeftButton, {}, pointOf(button));
    ASSERT_EQ(player().current_play(), chapterOf(disc.titles[0], 0)) << "the click plays its title";
    EXPECT_EQ(player().duration(), 6 * kSecond);

    player().pause();
    PreviewProgressView &bar = *controls().progressView();
    const QPoint at(int(std::lround(bar.timeToPoint(3 * kSecond + 300000))),
                    int(bar.contentRect().center().y()));
    QTest::mouseClick(&bar, Qt::LeftButton, {}, at);
    EXPECT_GE(player().currentTime(), 3 * kSecond);
    EXPECT_LT(player().currentTime(), 4 * kSecond);
    EXPECT_EQ(controls().timeLabel()->text(), QStringLiteral("00:00:03/00:00:06"));

    // Off the centre band nothing seeks; a drag past either end clamps.
    const int64_t seeked = player().currentTime();
    QTest::mouseClick(&bar, Qt::LeftButton, {}, at + QPoint(60, 9));
    EXPECT_EQ(player().currentTime(), seeked);
    QTest::mousePress(&bar, Qt::LeftButton, {}, at);
    EXPECT_TRUE(bar.isInSeek());
    QMouseEvent drag(QEvent::MouseMove,
                     QPointF(-50, at.y()),
                     bar.mapToGlobal(QPointF(-50, at.y())),
                     Qt::NoButton,
                     Qt::LeftButton,
                     {});
    QApplication::sendEvent(&bar, &drag);
    EXPECT_EQ(bar.currentTime(), 0);
    QMouseEvent far(QEvent::MouseMove,
                    QPointF(bar.width() + 80, at.y()),
                    bar.mapToGlobal(QPointF(bar.width() + 80, at.y())),
                    Qt::NoButton,
                    Qt::LeftButton,
                    {});
    QApplication::sendEvent(&bar, &far);
    EXPECT_EQ(bar.currentTime(), 6 * kSecond);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(bar.width() - 1, at.y()));
    EXPECT_FALSE(bar.isInSeek());

    QTest::mouseClick(&bar, Qt::LeftButton, {}, at);
    controls().playPauseAction();
    ASSERT_TRUE(player().isPlay());
    // A frame of the title played is shown.
    const qint64 pausedFrame = display().currentFrame().cacheKey();
    ASSERT_TRUE(runUntil([&] {
        const QImage frame = display().currentFrame();
        return !frame.isNull() && frame.cacheKey() != pausedFrame;
    }));
    preview->grab().save(QStringLiteral("/tmp/shots/preview/title_with_bar.png"));

    QTest::mouseClick(controls().menuButton(), Qt::LeftButton);
    EXPECT_EQ(player().current_play(), disc.main) << "Menu goes back to the page";
}

// The sound of a title goes to the engine's output (SDL's silent driver here): what the output is
// handed is the title's 440 Hz tone; after the window closes its movie is stopped and the player
// plays nothing.
TEST_F(PreviewWindowTest, TheTitlesToneGoesToTheOutputAndNothingAfterClose)
{
    openOnTheMenu();
    if (HasFatalFailure())
        return;
    QTest::mouseClick(&display(), Qt::LeftButton, {}, pointOf(disc.mainSlots[0]));
    ASSERT_EQ(player().current_play(), chapterOf(disc.titles[0], 0));
    const std::shared_ptr<LMFFMovie> movie = player().ffmovie();
    ASSERT_TRUE(movie);
    LMOutputAudioGraph *output = movie->audioOutputGraph();
    ASSERT_TRUE(output);
    ASSERT_TRUE(runUntil([&] { return output->isStart() && output->bufferFrames() > 0; }));
    EXPECT_EQ(output->driverName(), QStringLiteral("dummy"));
    // Take what the render thread would take next, as it would.
    std::vector<float> samples(size_t(8192) * 2);
    size_t taken = 0;
    ASSERT_TRUE(runUntil([&] {
        const int frames = 256;
        if (output->bufferFrames() >= frames
            && output->readSampleFrame(samples.data() + taken * 2, frames))
            taken += frames;
        return taken >= 8192;
    }));
    EXPECT_NEAR(frequencyOf(samples), 440.0, 15.0);

    const int64_t rendered = output->renderedFrames();
    preview->reject();
    EXPECT_FALSE(player().isPlay());
    EXPECT_EQ(player().ffmovie(), nullptr);
    EXPECT_FALSE(output->isStart()) << "the title's output stopped";
    // Stays a wait on the clock: the sound device pulls on its own thread by the clock, and a
    // stopped output tells nothing of the pulls it no longer gets; this leaves time for several.
    runFor(300);
    EXPECT_LE(output->renderedFrames() - rendered, 2 * LMAudioGraph::kPeriodFrames)
        << "nothing more is pulled";
}

// A disc made in two halves whose second half waits until the test lets it go: what the preview
// does while a large project's copy is still opening its clips.
class SlowDisc
{
public:
    explicit SlowDisc(DVDLibraryRef disc)
        : m_disc(std::move(disc))
    {}
    PreviewViewController::DiscPreparation preparation()
    {
        return {[this]() -> std::function<DVDLibraryRef()> {
            ++m_prepared;
            return [this] {
                std::unique_lock guard(m_lock);
                m_waiting = true;
                m_wake.wait(guard, [this] { return m_released; });
                return m_disc;
            };
        }};
    }
    void release()
    {
        {
            std::lock_guard guard(m_lock);
            m_released = true;
        }
        m_wake.notify_all();
    }
    int prepared() const { return m_prepared; }
    // A second half has come to the gate (and waits there unless it was let go).
    bool isWaiting()
    {
        std::lock_guard guard(m_lock);
        return m_waiting;
    }

    // Lets the second half go when the test ends, before the window waits for it.
    struct ReleaseOnExit
    {
        SlowDisc &slow;
        ~ReleaseOnExit() { slow.release(); }
    };

private:
    DVDLibraryRef m_disc;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_released = false;
    bool m_waiting = false;
    int m_prepared = 0;
};

TEST_F(PreviewWindowTest, OpensAtOnceWhileTheDiscIsMadeAndPlaysItWhenItIsThere)
{
    SlowDisc slow(disc.dvd);
    PreviewWindowController window(&mainWindow, slow.preparation(), [] {});
    const SlowDisc::ReleaseOnExit releaseOnExit{slow};
    window.showPreviewWindowWithAnimator();
    EXPECT_TRUE(window.isVisible()) << "the window does not wait for the disc";
    EXPECT_EQ(slow.prepared(), 1) << "the first half runs when the window opens";
    PreviewViewController &controls = *window.previewController();
    EXPECT_TRUE(controls.isPreparingDisc());
    EXPECT_EQ(controls.player()->dvd(), nullptr);
    // The disc's job has gone as far as it can: it waits for the test to let its second half go.
    ASSERT_TRUE(runUntil([&] { return slow.isWaiting(); }));
    EXPECT_EQ(controls.player()->dvd(), nullptr);
    window.grab().save(QStringLiteral("/tmp/shots/preview/while-the-disc-is-made.png"));

    slow.release();
    ASSERT_TRUE(runUntil([&] { return controls.player()->dvd() == disc.dvd; }));
    EXPECT_FALSE(controls.isPreparingDisc());
    ASSERT_TRUE(runUntil([&] {
        return controls.player()->current_play() == disc.main
               && !controls.displayView()->currentFrame().isNull();
    }));
    EXPECT_TRUE(controls.player()->isPlay());
    window.grab().save(QStringLiteral("/tmp/shots/preview/once-the-disc-is-there.png"));
    window.reject();
    EXPECT_EQ(controls.player()->dvd(), nullptr);
}

// A disc that came after its window had closed started playing behind the main window.
TEST_F(PreviewWindowTest, ADiscMadeAfterTheWindowClosedIsNotPlayed)
{
    SlowDisc slow(disc.dvd);
    PreviewWindowController window(&mainWindow, slow.preparation(), [] {});
    const SlowDisc::ReleaseOnExit releaseOnExit{slow};
    window.showPreviewWindowWithAnimator();
    ASSERT_TRUE(window.previewController()->isPreparingDisc());
    window.reject();
    EXPECT_FALSE(window.previewController()->isPreparingDisc());
    slow.release();
    // The disc is made and its job ends: had it been handed to the player, it would have been.
    ASSERT_TRUE(runUntilJobsHaveEnded());
    EXPECT_EQ(window.previewController()->player()->dvd(), nullptr);
    EXPECT_FALSE(window.previewController()->player()->isPlay());
    EXPECT_TRUE(mainWindow.isVisible());

    // Opened again, the window plays the disc its new request makes.
    window.showPreviewWindowWithAnimator();
    EXPECT_EQ(slow.prepared(), 2);
    ASSERT_TRUE(runUntil([&] { return window.previewController()->player()->dvd() == disc.dvd; }));
    window.reject();
}

} // namespace
