// The menu canvas's edits reach the disc: two titles added through the window, one dragged, the
// other resized by a corner, a button nudged with the arrow keys and a styled text with a gradient
// laid on the page; then a DVD folder produced. The buttons a player reads from the menu's
// navigation packs lie where the canvas showed their items, and the text shows in the menu's
// first picture with its gradient running from top to bottom.

#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/model/DVDMenu.h"
#include "Platterkit/model/DVDMenuItem.h"
#include "Platterkit/subpicture/DVDMenuMake.h"
#include "app/AppExtention/DVDMenuExtention.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/EffectTextImage.h"
#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/Controller/MainWindowController.h"
#include "app/Controller/MenuEditViewController.h"
#include "app/Controller/SourceViewController.h"
#include "app/View/MainView/BurnSettingWindow.h"
#include "app/View/MenuEditView/CanvasBgView.h"
#include "app/View/MenuEditView/ShapeView.h"
#include "support/ShellTesting.h"
#include "testsupport/DiscFixtures.h"
#include "testsupport/MediaFixtures.h"

#include <QButtonGroup>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace shell_testing;

namespace {

// A mouse event on the canvas's interaction layer at a menu point.
void sendAt(ShapeView *shape,
            QEvent::Type type,
            QPointF menu,
            Qt::MouseButtons buttons = Qt::LeftButton)
{
    const QPointF local = shape->canvasBgView()->menuTransform().map(menu);
    QMouseEvent event(type,
                      local,
                      shape->mapToGlobal(local),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(shape, &event);
}

// A press at from, a few moves to to, a release there.
void dragOnCanvas(ShapeView *shape, QPointF from, QPointF to)
{
    sendAt(shape, QEvent::MouseButtonPress, from);
    for (int step = 1; step <= 4; ++step)
        sendAt(shape, QEvent::MouseMove, from + (to - from) * step / 4.0);
    sendAt(shape, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

void clickOnCanvas(ShapeView *shape, QPointF at)
{
    sendAt(shape, QEvent::MouseButtonPress, at);
    sendAt(shape, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// A button as the disc's navigation pack holds it: picture pixels, rows from the top, ends
// included.
struct Area
{
    double x0, y0, x1, y1;
};

Area areaOnDisc(const QRectF &frame, QSizeF menuSize, QSizeF picture)
{
    const QRectF r = DVDMenuMake::scaleRectMenuSizeFitSize(frame, menuSize, picture);
    return {r.x(),
            picture.height() - (r.y() + r.height()),
            r.x() + r.width(),
            picture.height() - r.y()};
}

bool sameArea(const Area &expected, const testing_support::ButtonOnDisc &found)
{
    return std::abs(expected.x0 - found.x0) <= 1 && std::abs(expected.y0 - found.y0) <= 1
           && std::abs(expected.x1 - found.x1) <= 1 && std::abs(expected.y1 - found.y1) <= 1;
}

class MenuCanvasDisc : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The canvas's pictures (the corner handles) come from the build's resources.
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

    QApplication &app = application();
    ScopedPanels panels;
    QTemporaryDir clips;
    QTemporaryDir output;
    std::shared_ptr<MainWindowController> controller;
};

TEST_F(MenuCanvasDisc, TheButtonsLandWhereTheCanvasShowedThemAndTheTextShows)
{
    auto &media = fixtures::MediaFixtures::shared();
    const QString made = media.testsrc2SineMp4(5);
    ASSERT_FALSE(made.isEmpty()) << qPrintable(media.lastError());
    QStringList paths;
    for (const char *name : {"Beach.mp4", "Garden.mp4"}) {
        paths << clips.filePath(QString::fromUtf8(name));
        ASSERT_TRUE(QFile::copy(made, paths.last()));
    }
    panels.panel->files << paths;
    QTest::mouseClick(controller->addVideoButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return !controller->sourceController()->isImporting(); }));

    MenuEditViewController *editor = controller->menuEditController();
    ASSERT_NE(editor, nullptr);
    const DVDMenuRef page = editor->menuPage();
    ASSERT_TRUE(page);
    ASSERT_EQ(page, controller->dvd()->menus().first());
    const DVDMenuItemList titles = DVDMenuExtention::titleItems(*page);
    ASSERT_EQ(titles.size(), 2);
    ShapeView *shape = editor->shapeView();
    ASSERT_NE(shape, nullptr);

    // Drag the first title by its middle 60 points right and 40 down.
    const QRectF firstBefore = titles[0]->frame();
    dragOnCanvas(shape, firstBefore.center(), firstBefore.center() + QPointF(60, -40));
    const QRectF firstAfter = titles[0]->frame();
    EXPECT_NEAR(firstAfter.x() - firstBefore.x(), 60, 10.01) << "moved, snapped at most 10";
    EXPECT_NEAR(firstAfter.y() - firstBefore.y(), -40, 10.01);
    EXPECT_EQ(firstAfter.size(), firstBefore.size());

    // Resize the second by its lower right handle, 8 points out from the corner.
    const QRectF secondBefore = titles[1]->frame();
    clickOnCanvas(shape, secondBefore.center());
    ASSERT_EQ(shape->selectedItemArray(), DVDMenuItemList{titles[1]});
    // Menu space is y up: the frame's lower right corner is (right, y).
    const QPointF handle(secondBefore.right() + 8, secondBefore.y() - 8);
    ASSERT_EQ(shape->pointHitDragType(handle), unsigned(CanvasGeometry::DragLowerRight));
    dragOnCanvas(shape, handle, handle + QPointF(30, -20));
    const QRectF secondAfter = titles[1]->frame();
    EXPECT_GT(secondAfter.width(), secondBefore.width() + 10) << "grew";
    EXPECT_NE(secondAfter, secondBefore);

    // Nudge a button three points left with the keyboard.
    const DVDMenuItemList buttons = editor->menuItemButtonArray();
    ASSERT_FALSE(buttons.isEmpty());
    const DVDMenuItemRef button = buttons.first();
    const QRectF buttonBefore = button->frame();
    clickOnCanvas(shape, buttonBefore.center());
    ASSERT_EQ(shape->selectedItemArray(), DVDMenuItemList{button});
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(shape, Qt::Key_Left);
    EXPECT_NEAR(button->frame().x(), buttonBefore.x() - 3, 1e-6);
    saveGrab(*controller->window(), "menu-canvas-disc-nudged");

    // A styled text with a gradient from yellow to red in the page's upper middle.
    auto styled = std::make_shared<EffectTextImage>();
    styled->setTextString(QStringLiteral("Add Text Here"));
    styled->setTextFillType(EffectTextImage::FillGradient);
    styled->setTextGradient({{0.0, QColor(255, 255, 0)}, {1.0, QColor(255, 0, 0)}});
    auto text = std::make_shared<DVDMenuItem>();
    text->setTextSource(styled);
    text->useTextSource(true);
    styled->setMenuItem(text);
    EffectTextImage::updaeDVDPageItemFrameWhenSizeChanged(*styled);
    const QSizeF menuSize = page->menuSize();
    const QSizeF textSize = text->frame().size();
    ASSERT_GT(textSize.width(), 100);
    // Low on the left, clear of the titles (whose test pictures hold yellow and red too).
    text->setFrame(QRectF(QPointF(24, 24), textSize));
    controller->project()->setPageItems(page, page->items() << text);
    saveGrab(*controller->window(), "menu-canvas-disc-edited");

    // What the disc must hold: the two titles and the buttons the canvas shows, each where its
    // frame is now.
    struct Expected
    {
        QString name;
        Area area;
    };
    const QSizeF picture(720, 576);
    QList<Expected> expected = {
        {QStringLiteral("dragged title"), areaOnDisc(titles[0]->frame(), menuSize, picture)},
        {QStringLiteral("resized title"), areaOnDisc(titles[1]->frame(), menuSize, picture)},
    };
    for (const DVDMenuItemRef &shown : buttons) {
        const QString name = shown == button ? QStringLiteral("nudged button")
                                             : QStringLiteral("button %1").arg(expected.size());
        expected.append({name, areaOnDisc(shown->frame(), menuSize, picture)});
    }

    QTest::mouseClick(controller->burnButton(), Qt::LeftButton);
    BurnSettingWindow *sheet = controller->burnSettingWindow();
    ASSERT_TRUE(sheet->isVisible());
    sheet->burnType()->button(1)->click();
    sheet->tvStandardType()->button(1)->click();
    sheet->dvdNameField()->setText("Canvas");
    panels.panel->directories << output.path();
    QTest::mouseClick(sheet->chooseFolderButton(), Qt::LeftButton);
    ASSERT_TRUE(sheet->startButton()->isEnabled());
    QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForProductionEnd(*controller));
    ASSERT_EQ(controller->lastProductionRequest().result.state, ProductionResult::State::Done)
        << controller->lastProductionRequest().result.reason.toStdString();

    const QString folder = output.filePath("Canvas");
    const testing_support::MenuOnDisc menu = testing_support::readMenuOnDisc(folder);
    ASSERT_TRUE(menu.opened);
    EXPECT_EQ(menu.menuVideoFormat, 1) << "PAL";
    ASSERT_FALSE(menu.buttonTables.isEmpty());
    const QList<testing_support::ButtonOnDisc> table = menu.buttonTables.first();
    EXPECT_EQ(table.size(), expected.size());
    for (const Expected &want : expected) {
        bool found = false;
        for (const testing_support::ButtonOnDisc &button : table)
            found = found || sameArea(want.area, button);
        EXPECT_TRUE(found) << want.name.toStdString() << " at (" << want.area.x0 << ", "
                           << want.area.y0 << ")-(" << want.area.x1 << ", " << want.area.y1
                           << ") is not among the disc's buttons";
    }

    // The text in the first picture of the menu: yellow letters above red ones.
    const QImage first = testing_support::firstPictureOfStream(
        QDir(folder).filePath(QStringLiteral("VIDEO_TS/VTS_01_0.VOB")), picture.toSize());
    ASSERT_FALSE(first.isNull());
    QDir().mkpath(QStringLiteral("/tmp/shots/canvas"));
    first.save(QStringLiteral("/tmp/shots/canvas/disc-menu-first-picture.png"));
    saveGrab(*controller->canvasBgView(), "menu-canvas-disc-canvas");
    const QRectF textOnDisc
        = DVDMenuMake::scaleRectMenuSizeFitSize(text->frame(), menuSize, picture);
    const QRect area(int(textOnDisc.x()),
                     int(picture.height() - textOnDisc.y() - textOnDisc.height()),
                     int(textOnDisc.width()),
                     int(textOnDisc.height()));
    int yellow = 0, red = 0;
    double yellowRows = 0, redRows = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = first.pixelColor(x, y);
            if (c.red() > 190 && c.green() > 170 && c.blue() < 110) {
                ++yellow;
                yellowRows += y;
            } else if (c.red() > 170 && c.green() < 90 && c.blue() < 90) {
                ++red;
                redRows += y;
            }
        }
    }
    EXPECT_GT(yellow, 30) << "the gradient's start shows";
    EXPECT_GT(red, 30) << "the gradient's end shows";
    if (yellow > 0 && red > 0) {
        EXPECT_LT(yellowRows / yellow, redRows / red) << "yellow on top";
    }
}

} // namespace
