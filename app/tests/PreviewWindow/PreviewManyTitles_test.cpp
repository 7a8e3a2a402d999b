// The preview window on a disc whose one page holds hundreds of title elements (hard links of one
// small clip), as a project gets when its titles are added all at once: the window opens before
// the page is drawn, the page shows, and the clips' decoders never pile up.

#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/model/DVDMenu.h"
#include "Reelsmith/media/LMFFMediaStream.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/DVDLibraryExtention.h"
#include "app/PreviewWindow/PreviewDisplayView.h"
#include "app/PreviewWindow/PreviewWindowController.h"
#include "app/production/DVDMenuVideoClip.h"
#include "app/production/DVDPlayer.h"
#include "app/production/PreviewPageComposer.h"
#include "platform/StringTable.h"
#include "support/AppFakes.h"
#include "support/ClipFixtures.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Generous: the sanitizers and a busy machine slow decoding and the event loop down.
constexpr int kTimeoutMs = 180000;
constexpr int kTitles = 300;

QApplication &application()
{
    static int argc = 1;
    static char name[] = "preview_many_titles_test";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    return *app;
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

// A disc of one 854 x 480 page whose title slots each lead to a title of its own clip, a hard
// link (in folder) of one small clip. The titles live with the disc's test.
struct ManyTitlesDisc
{
    DVDLibraryRef dvd;
    DVDMenuRef page;
    QList<std::shared_ptr<DVDTitleData>> titles;
};

ManyTitlesDisc manyTitlesDisc(const QTemporaryDir &folder)
{
    ManyTitlesDisc made;
    const QString clip = app_testing::ClipFixtures::shared().colour(QStringLiteral("blue"), 2);
    if (clip.isEmpty())
        return made;
    made.page = std::make_shared<DVDMenu>();
    made.page->setMenuSize(QSizeF(854, 480));
    made.page->setDuration(10);
    const int columns = 25;
    const int rows = (kTitles + columns - 1) / columns;
    const double side = std::min(814.0 / columns, 440.0 / rows);
    QList<DVDMenuItemRef> elements;
    for (int i = 0; i < kTitles; ++i) {
        const QString link = QDir(folder.path()).filePath(QStringLiteral("title-%1.mp4").arg(i));
        if (::link(QFile::encodeName(clip).constData(), QFile::encodeName(link).constData()) != 0)
            return made;
        const auto media = MediaData::mediaDataWithPath(link);
        if (!media || !media->movie())
            return made;
        auto title = std::make_shared<DVDTitleData>();
        title->setMediaArray({media});
        media->setSuperData(title);
        auto slot = app_testing::makeTitleSlot(
            QRectF(20 + (i % columns) * side, 20 + (i / columns) * side, side - 3, side - 3));
        slot->setJump(title);
        elements.append(slot);
        made.titles.append(title);
    }
    made.page->setItems(elements);
    made.dvd = std::make_shared<DVDLibrary>();
    made.dvd->setMenus({made.page});
    return made;
}

TEST(PreviewManyTitles, APageOfHundredsOfTitlesOpensAtOnceAndKeepsItsDecodersFew)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const ManyTitlesDisc disc = manyTitlesDisc(folder);
    ASSERT_EQ(disc.titles.size(), kTitles);
    QWidget mainWindow;
    mainWindow.resize(400, 300);
    mainWindow.show();
    PreviewWindowController preview(
        &mainWindow, [&] { return disc.dvd; }, [] {});
    PreviewViewController &controls = *preview.previewController();

    const int before = LMFFMediaStream::openDecoderCount();
    preview.showPreviewWindowWithAnimator();
    ASSERT_TRUE(preview.isVisible());
    ASSERT_EQ(controls.player()->current_play(), disc.page);
    EXPECT_TRUE(controls.displayView()->currentFrame().isNull())
        << "the window opens before the page is drawn";

    // The page shows, and every title fills in, while at most one title's clip (a video and an
    // audio decoder) is open at a time.
    int most = before;
    const auto composer = [&]() -> const Discwright::PreviewPageComposer * {
        const auto clip
            = std::dynamic_pointer_cast<Discwright::DVDMenuVideoClip>(controls.player()->vcMovie());
        return clip ? &clip->composer() : nullptr;
    };
    QDeadlineTimer deadline(kTimeoutMs);
    bool shown = false;
    while (!deadline.hasExpired()) {
        most = std::max(most, LMFFMediaStream::openDecoderCount());
        const auto *drawing = composer();
        shown = drawing && drawing->keepsElementsStill() && drawing->stillsToMake() == 0
                && !drawing->isBusy() && !controls.displayView()->currentFrame().isNull();
        if (shown)
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_TRUE(shown);
    EXPECT_LE(most, before + 2);
    preview.grab().save(QStringLiteral("/tmp/shots/preview/three-hundred-titles.png"));

    // The last title's slot shows its blue clip.
    const QImage frame = controls.displayView()->currentFrame();
    const QRectF last = disc.page->items().last()->frame();
    const QColor centre
        = frame.pixelColor(int(last.center().x() * frame.width() / 854.0),
                           int((480.0 - last.center().y()) * frame.height() / 480.0));
    EXPECT_GT(centre.blue(), 150);
    EXPECT_LT(centre.red(), 80);

    preview.reject();
    EXPECT_EQ(controls.player()->dvd(), nullptr);
}

} // namespace
