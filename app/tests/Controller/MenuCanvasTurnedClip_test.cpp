// A phone clip filmed upright in an oval frame, turned by its display matrix or by the person in
// the video editor: the canvas, the preview's page and the menu's first picture on the disc all show
// the picture zoomed to fill the frame. The canvas once drew a turned clip's still with the bars of
// the wide output around it, black left and right of the picture, which the disc and the preview
// did not have.

#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/model/DVDLibraryFrameResource.h"
#include "Platterkit/model/DVDMenu.h"
#include "Platterkit/model/DVDMenuItem.h"
#include "Platterkit/subpicture/DVDMenuMake.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/DVDMenuExtention.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/AppExtention/TitleStillRefresh.h"
#include "app/Controller/MainWindowController.h"
#include "app/Controller/MenuEditViewController.h"
#include "app/Controller/SourceViewController.h"
#include "app/View/MainView/BurnSettingWindow.h"
#include "app/View/MenuEditView/CanvasBgView.h"
#include "support/ShellTesting.h"
#include "testsupport/DiscFixtures.h"

#include <QButtonGroup>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace shell_testing;

namespace {

// What a picture of an element shows inside its oval: the share of near-black pixels in the
// oval's left and right quarters (where bars of a fitted upright picture lie) and the mean colour
// of its middle. Pixels outside the ellipse inscribed in the picture, shrunk to stay clear of the
// frame's ring, are not looked at.
struct OvalContent
{
    double blackAtSides = 0;
    QColor middle;
};

OvalContent ovalContent(const QImage &picture)
{
    OvalContent content;
    const QImage p = picture.convertToFormat(QImage::Format_RGB32);
    const double cx = p.width() / 2.0, cy = p.height() / 2.0;
    const double rx = p.width() * 0.36, ry = p.height() * 0.36;
    int sides = 0, black = 0, middle = 0;
    double r = 0, g = 0, b = 0;
    for (int y = 0; y < p.height(); ++y) {
        for (int x = 0; x < p.width(); ++x) {
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy > 1)
                continue;
            const QColor c = p.pixelColor(x, y);
            if (std::abs(dx) > 0.5) {
                ++sides;
                black += c.red() < 24 && c.green() < 24 && c.blue() < 24;
            } else if (std::abs(dx) < 0.3 && std::abs(dy) < 0.3) {
                ++middle;
                r += c.red();
                g += c.green();
                b += c.blue();
            }
        }
    }
    content.blackAtSides = sides ? double(black) / sides : 1.0;
    if (middle)
        content.middle = QColor(int(r / middle), int(g / middle), int(b / middle));
    return content;
}

// Six seconds of a phone clip filmed upright: 320 x 180 stored, turned a quarter by its display
// matrix (stream copy turns the "rotate" tag into it), so shown 180 x 320. Empty when ffmpeg fails.
QString phoneClip(const QDir &folder, bool upright)
{
    const QString lying = folder.filePath(QStringLiteral("lying.mp4"));
    const QString turned = folder.filePath(QStringLiteral("Phone.mp4"));
    const QList<QStringList> steps = {
        {"-f",
         "lavfi",
         "-i",
         "testsrc=size=320x180:rate=25:duration=6",
         "-c:v",
         "libx264",
         "-preset",
         "veryfast",
         "-pix_fmt",
         "yuv420p",
         lying},
        {"-i", lying, "-c", "copy", "-metadata:s:v:0", "rotate=90", turned},
    };
    for (const QStringList &arguments : upright ? steps : steps.mid(0, 1)) {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     QStringList({"-hide_banner", "-loglevel", "error", "-y"}) + arguments);
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
            return QString();
    }
    return upright ? turned : lying;
}

class MenuCanvasTurnedClip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ApplicationImage::setResourcesFolder(QStringLiteral(DW_BINARY_DIR "/resources"));
        controller = std::make_shared<MainWindowController>();
        ControllerFunction::setMainWndController(controller);
        controller->newDocumentProject();
        controller->window()->show();
    }
    void TearDown() override
    {
        ControllerFunction::setMainWndController(nullptr);
        controller.reset();
        ApplicationImage::setResourcesFolder(QString());
    }

    // Puts a clip on the new project's first page in the oval, turns it (when turn is given), and
    // compares the canvas's picture of the element with the produced menu's picture there.
    void checkCanvasAgainstDisc(const QString &phone,
                                const std::function<void(MediaData &)> &turn,
                                const QString &shots);

    QApplication &app = application();
    ScopedPanels panels;
    QTemporaryDir clips;
    QTemporaryDir output;
    std::shared_ptr<MainWindowController> controller;
};

void MenuCanvasTurnedClip::checkCanvasAgainstDisc(const QString &phone,
                                                  const std::function<void(MediaData &)> &turn,
                                                  const QString &shots)
{
    panels.panel->files << QStringList({phone});
    QTest::mouseClick(controller->addVideoButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return !controller->sourceController()->isImporting(); }));

    MenuEditViewController *editor = controller->menuEditController();
    ASSERT_NE(editor, nullptr);
    const DVDMenuRef page = editor->menuPage();
    ASSERT_TRUE(page);
    const DVDMenuItemList titles = DVDMenuExtention::titleItems(*page);
    ASSERT_FALSE(titles.isEmpty());
    const DVDMenuItemRef item = titles.first();
    ASSERT_TRUE(item->frameResource());

    // The template's oval, on a square slot in the page's middle.
    auto oval = std::make_shared<DVDLibraryFrameResource>();
    oval->setFrame(QStringLiteral("Frame/oval/frame.png"));
    oval->setMask(QStringLiteral("Frame/oval/mask.png"));
    ASSERT_FALSE(oval->frameImage().isNull()) << "the template library has an oval frame";
    item->setFrameResource(oval);
    item->setFrame(QRectF(300, 140, 204, 204));
    controller->project()->setPageItems(page, page->items());
    if (turn) {
        const auto title = std::dynamic_pointer_cast<DVDTitleData>(item->jump());
        ASSERT_TRUE(title && !title->mediaArray().isEmpty());
        turn(*title->mediaArray().first());
    }
    controller->canvasBgView()->redraw();

    const QImage onCanvas = item->imageAtTime(std::numeric_limits<qint64>::max());
    ASSERT_FALSE(onCanvas.isNull());
    QDir().mkpath(QStringLiteral("/tmp/shots/canvas"));
    onCanvas.save(QStringLiteral("/tmp/shots/canvas/") + shots + "-canvas-item.png");
    saveGrab(*controller->canvasBgView(), shots + "-canvas");

    // The preview shows the page as the menu video draws it, at times of its loop.
    const QImage moving = page->imageAtTime(400000);
    ASSERT_FALSE(moving.isNull());
    const QRectF frame = item->frame();
    const QImage inPreview
        = moving.copy(QRectF(frame.x(),
                             page->menuSize().height() - frame.y() - frame.height(),
                             frame.width(),
                             frame.height())
                          .toRect());
    inPreview.save(QStringLiteral("/tmp/shots/canvas/") + shots + "-preview-item.png");

    QTest::mouseClick(controller->burnButton(), Qt::LeftButton);
    BurnSettingWindow *sheet = controller->burnSettingWindow();
    ASSERT_TRUE(sheet->isVisible());
    sheet->burnType()->button(1)->click();
    sheet->tvStandardType()->button(1)->click();
    sheet->dvdNameField()->setText("Phone");
    panels.panel->directories << output.path();
    QTest::mouseClick(sheet->chooseFolderButton(), Qt::LeftButton);
    ASSERT_TRUE(sheet->startButton()->isEnabled());
    QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForProductionEnd(*controller));
    ASSERT_EQ(controller->lastProductionRequest().result.state, ProductionResult::State::Done)
        << controller->lastProductionRequest().result.reason.toStdString();

    const QSize picture(720, 576);
    const QImage first = testing_support::firstPictureOfStream(
        QDir(output.filePath("Phone")).filePath(QStringLiteral("VIDEO_TS/VTS_01_0.VOB")), picture);
    ASSERT_FALSE(first.isNull());
    // The element's frame on the disc's picture (rows from the top), back at the canvas
    // picture's size, so that both are looked at in the same shape.
    const QRectF r
        = DVDMenuMake::scaleRectMenuSizeFitSize(item->frame(), page->menuSize(), picture);
    const QRect area(int(std::lround(r.x())),
                     int(std::lround(picture.height() - r.y() - r.height())),
                     int(std::lround(r.width())),
                     int(std::lround(r.height())));
    const QImage onDisc
        = first.copy(area).scaled(onCanvas.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    onDisc.save(QStringLiteral("/tmp/shots/canvas/") + shots + "-disc-item.png");

    const OvalContent canvas = ovalContent(onCanvas);
    const OvalContent disc = ovalContent(onDisc);
    EXPECT_LT(disc.blackAtSides, 0.1) << "the disc's menu fills the oval";
    EXPECT_LT(canvas.blackAtSides, 0.1) << "the canvas fills the oval as the disc does";
    EXPECT_NEAR(canvas.blackAtSides, disc.blackAtSides, 0.1);
    const OvalContent preview = ovalContent(inPreview);
    EXPECT_LT(preview.blackAtSides, 0.1) << "the preview fills the oval as the disc does";
    EXPECT_NEAR(preview.middle.red(), disc.middle.red(), 40);
    EXPECT_NEAR(preview.middle.green(), disc.middle.green(), 40);
    EXPECT_NEAR(preview.middle.blue(), disc.middle.blue(), 40);
    EXPECT_NEAR(canvas.middle.red(), disc.middle.red(), 40);
    EXPECT_NEAR(canvas.middle.green(), disc.middle.green(), 40);
    EXPECT_NEAR(canvas.middle.blue(), disc.middle.blue(), 40);
}

TEST_F(MenuCanvasTurnedClip, AnUprightPhoneClipFillsTheOvalOnTheCanvasAsOnTheDisc)
{
    const QString phone = phoneClip(QDir(clips.path()), /*upright=*/true);
    ASSERT_FALSE(phone.isEmpty()) << "ffmpeg made no clip";
    checkCanvasAgainstDisc(phone, {}, QStringLiteral("upright-clip"));
}

TEST_F(MenuCanvasTurnedClip, AClipTurnedInTheVideoEditorFillsTheOvalOnTheCanvasAsOnTheDisc)
{
    const QString phone = phoneClip(QDir(clips.path()), /*upright=*/false);
    ASSERT_FALSE(phone.isEmpty()) << "ffmpeg made no clip";
    checkCanvasAgainstDisc(
        phone,
        [](MediaData &clip) {
            ASSERT_TRUE(clip.ffmovie());
            clip.ffmovie()->setRotate(90);
            // What the video editor does on closing, through the clip's project.
            const auto title = clip.superData();
            ASSERT_TRUE(title && title->context());
            TitleStillRefresh::b_updateTitleUseImageWhenVideoEditChanged(*title->context());
        },
        QStringLiteral("turned-clip"));
}

} // namespace
