// The menu canvas's page edits through the main window: Delete with the canvas focused, a title
// removed from the list taking its item, the item commands and the aspect control of the editor's
// bar, Add Video placing items where a file drop on the canvas places its own, and a disc made
// from an add-frame slot, a dropped title and file, a sub-menu and a switch to 4:3.

#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/model/DVDMenu.h"
#include "Platterkit/subpicture/DVDMenuMake.h"
#include "app/AppExtention/DVDMenuExtention.h"
#include "app/AppExtention/Document/MenuPageEdits.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/Controller/MainWindowController.h"
#include "app/Controller/MenuEditViewController.h"
#include "app/Controller/SourceViewController.h"
#include "app/View/MainView/BurnSettingWindow.h"
#include "app/View/MainView/MainWindowView.h"
#include "app/View/MenuEditView/CanvasBgView.h"
#include "app/View/MenuEditView/ItemControlView.h"
#include "app/View/MenuEditView/ShapeView.h"
#include "app/View/SourceView/SourceTableView.h"
#include "support/ShellTesting.h"
#include "testsupport/DiscFixtures.h"
#include "testsupport/MediaFixtures.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

using namespace shell_testing;

namespace {

// Each test gets a fresh main window with a new project, shown, plus its menu editor and shape
// view. TearDown clears the ControllerFunction registration before dropping the test's own pointer
// to the controller.
class MenuCanvasWindow : public ::testing::Test
{
protected:
    // The application object must exist before any widget is made. The controller is registered
    // with ControllerFunction before a project is made. The editor and shape view are read only
    // after newDocumentProject has run.
    void SetUp() override
    {
        application();
        controller = std::make_shared<MainWindowController>();
        ControllerFunction::setMainWndController(controller);
        controller->newDocumentProject();
        controller->window()->show();
        editor = controller->menuEditController();
        shape = editor->shapeView();
    }
    void TearDown() override
    {
        ControllerFunction::setMainWndController(nullptr);
        controller.reset();
    }

    // Makes one six-second H.264/AAC clip through the shared fixtures and copies it once per name
    // into the temporary folder. QFile::copy never overwrites, so a name used twice in a test
    // keeps its first file. A failed fixture is recorded as a test failure, but the paths are
    // still returned.
    QStringList clipCopies(const QStringList &names)
    {
        const QString made = fixtures::MediaFixtures::shared().h264AacMp4(6);
        EXPECT_FALSE(made.isEmpty());
        QStringList paths;
        for (const QString &name : names) {
            paths << clips.filePath(name + ".mp4");
            QFile::copy(made, paths.last());
        }
        return paths;
    }
    // The queued files are what the open panel behind Add Video hands back. An ASSERT failing in
    // this void helper only leaves the helper, so callers go on after a failed import.
    void addVideo(const QStringList &names)
    {
        panels.panel->files << clipCopies(names);
        QTest::mouseClick(controller->addVideoButton(), Qt::LeftButton);
        ASSERT_TRUE(runUntil([&] { return !controller->sourceController()->isImporting(); }));
    }
    // The main page is taken as the disc's first menu, and it stays first after a sub-menu is
    // added.
    DVDMenuRef page() const { return controller->dvd()->menus().first(); }
    DVDMenuItemList titleItems() const { return DVDMenuExtention::titleItems(*page()); }
    // Menu coordinates are mapped through the canvas view's transform and rounded to whole widget
    // pixels. The drag events below are placed with these points.
    QPoint widgetPoint(QPointF menu) const
    {
        return editor->canvasView()->menuTransform().map(menu).toPoint();
    }
    QAction *command(const char *name) const { return controller->menuAction(name); }
    // A press on the canvas gives it the keyboard, as a person's click does.
    void focusCanvas() { editor->canvasPressed(); }

    // Files and directories queued on panels.panel answer the next open or folder panel, in order.
    ScopedPanels panels;
    QTemporaryDir clips;
    QTemporaryDir output;
    std::shared_ptr<MainWindowController> controller;
    MenuEditViewController *editor = nullptr;
    ShapeView *shape = nullptr;
};

// Two clips through Add Video give two items, and the first one lands at (76, 276) on the wide
// page.
TEST_F(MenuCanvasWindow, AddVideoPlacesItemsWhileAnImportStartedElsewhereDoesNot)
{
    addVideo({"Beach", "City"});
    ASSERT_EQ(titleItems().size(), 2);
    EXPECT_EQ(titleItems()[0]->frame().topLeft(), QPointF(76, 276));
    // Add Video's flag is down once its import has ended.
    EXPECT_FALSE(controller->isImportFileToSource());
    // An import not started by Add Video (as the canvas's file drop starts it) places nothing.
    ASSERT_TRUE(
        controller->sourceController()->importFiles(clipCopies({"Harbour"}), {}, /*toMenu=*/false));
    ASSERT_TRUE(runUntil([&] { return !controller->sourceController()->isImporting(); }));
    EXPECT_EQ(controller->project()->titleCount(), 3);
    EXPECT_EQ(titleItems().size(), 2);
    // A cancelled open panel leaves no flag behind for the next import.
    QTest::mouseClick(controller->addVideoButton(), Qt::LeftButton);
    EXPECT_FALSE(controller->isImportFileToSource());
    // Files dropped on the list's rows are placed as Add Video's are.
    emit controller->sourceController()->tableView()->filesDropped(clipCopies({"Meadow"}),
                                                                   {1, 3, 0, {}});
    ASSERT_TRUE(runUntil([&] { return !controller->sourceController()->isImporting(); }));
    EXPECT_EQ(controller->project()->titleCount(), 4);
    EXPECT_EQ(titleItems().size(), 3);
    EXPECT_FALSE(controller->isImportFileToSource());
}

// A single list title is selected first, so the test can tell whether Delete removes the canvas's
// items or the list's title.
TEST_F(MenuCanvasWindow, DeleteActsOnTheCanvasWhileItHasTheKeyboard)
{
    addVideo({"Beach", "City"});
    const auto first = titleItems()[0];
    const DVDMenuItemRef button = editor->menuItemButtonArray().value(0);
    ASSERT_TRUE(button);
    controller->sourceController()->selectedSingleTitle(controller->project()->titles()[1]);

    focusCanvas();
    editor->setSelectedItemArray({button});
    // With only the button selected, Delete is off. Adding a title item to the selection turns it
    // on, and triggering it removes that item but keeps the button.
    EXPECT_FALSE(command("delete:")->isEnabled());
    editor->setSelectedItemArray({button, first});
    EXPECT_TRUE(command("delete:")->isEnabled());
    command("delete:")->trigger();
    // The canvas's selection goes, never the list's selected title.
    EXPECT_EQ(titleItems().size(), 1);
    EXPECT_TRUE(page()->items().contains(button));
    EXPECT_EQ(controller->project()->titleCount(), 2);

    // Removing a title from the list takes its item and the item's record.
    const auto second = titleItems()[0];
    // With the list as first responder, Delete removes the title chosen above, City. Its item is
    // the one left on the page. No record in tempDataArray may still point at it.
    controller->setFirstResponderInSource(true);
    ASSERT_TRUE(command("delete:")->isEnabled());
    command("delete:")->trigger();
    EXPECT_EQ(controller->project()->titleCount(), 1);
    EXPECT_TRUE(titleItems().isEmpty());
    for (const auto &record : controller->tempDataArray())
        EXPECT_NE(record->currentMedia(), second);
}

// Both item commands are enabled only while an item is selected, and their text matches the editor
// bar's labels.
TEST_F(MenuCanvasWindow, TheItemCommandsReadAsTheBarAndTheAspectControlSwitchesThePages)
{
    addVideo({"Beach"});
    const auto item = titleItems()[0];
    focusCanvas();
    editor->setSelectedItemArray({item});
    EXPECT_TRUE(command("editButtonMAction:")->isEnabled());
    EXPECT_EQ(command("editButtonMAction:")->text(), "Edit Frame");
    EXPECT_TRUE(command("createSubmenuButtonMAction:")->isEnabled());
    EXPECT_EQ(command("createSubmenuButtonMAction:")->text(), "Create Submenu");
    // The window is resized only so that the saved grab shows the whole bar.
    controller->window()->resize(1100, 640);
    saveGrab(*controller->window(), "canvas2-window-bar");
    editor->clearShapeViewSelection();
    EXPECT_FALSE(command("editButtonMAction:")->isEnabled());
    EXPECT_FALSE(command("createSubmenuButtonMAction:")->isEnabled());

    QComboBox *aspect = controller->view()->aspectPopButton();
    EXPECT_EQ(aspect->currentIndex(), 1);
    // setCurrentIndex alone does not emit activated, so the signal is emitted by hand as a user's
    // pick would. Index 0 gives aspect type 0, and the page becomes 640 by 480. The item's x goes
    // from 76 to 0 while its y stays 276.
    aspect->setCurrentIndex(0);
    emit aspect->activated(0);
    EXPECT_EQ(controller->dvd()->aspectType(), 0);
    EXPECT_EQ(page()->menuSize(), QSizeF(640, 480));
    EXPECT_EQ(item->frame().topLeft(), QPointF(0, 276));
    EXPECT_TRUE(controller->isDocumentEdited());
    saveGrab(*controller->window(), "canvas2-window-4-3");
}

TEST_F(MenuCanvasWindow, APalDiscCarriesTheSlotsTheDropsTheSubMenuAndTheNewAspect)
{
    addVideo({"Beach", "City"});
    const auto project = controller->project();
    const auto city = project->titles()[1];

    // A slot placed with the add-frame button, then filled by dragging the second title onto it.
    QTest::mouseClick(controller->view()->addFrameButton(), Qt::LeftButton);
    ASSERT_TRUE(editor->isAddFrameModeOn());
    const QPoint slotAt = editor->canvasView()->mapToGlobal(widgetPoint({200, 120}));
    editor->doMonitorInCreartFrameTitle(MenuEditViewController::MonitorEvent::MouseMoved, slotAt);
    editor->doMonitorInCreartFrameTitle(MenuEditViewController::MonitorEvent::LeftMouseDown,
                                        slotAt);
    ASSERT_EQ(titleItems().size(), 3);
    const auto slot = titleItems()[2];
    EXPECT_EQ(slot->jump(), nullptr);
    controller->sourceController()->selectedSingleTitle(city);
    // The dropped title comes from the list's selection, City, and not from the payload bytes. The
    // events are sent directly to the shape view. QDropEvent does not own its mime data, so it is
    // deleted here after the last event.
    auto *titleDrag = new QMimeData;
    titleDrag->setData("MediaDataIndexType", "x");
    QDragEnterEvent enter(widgetPoint({200, 120}), Qt::CopyAction, titleDrag, Qt::LeftButton, {});
    QApplication::sendEvent(shape, &enter);
    QDragMoveEvent over(widgetPoint({200, 120}), Qt::CopyAction, titleDrag, Qt::LeftButton, {});
    QApplication::sendEvent(shape, &over);
    QDropEvent drop(widgetPoint({200, 120}), Qt::CopyAction, titleDrag, Qt::LeftButton, {});
    QApplication::sendEvent(shape, &drop);
    delete titleDrag;
    EXPECT_EQ(slot->jump(), city);

    // A file dropped near the upper right corner becomes a third title with its item there.
    auto *fileDrag = new QMimeData;
    // The file drop starts an import that finishes later. runUntil waits for both the third title
    // and its fourth item before the mime data is freed.
    fileDrag->setUrls({QUrl::fromLocalFile(clipCopies({"Harbour"}).first())});
    QDragEnterEvent enterFile(
        widgetPoint({700, 400}), Qt::CopyAction, fileDrag, Qt::LeftButton, {});
    QApplication::sendEvent(shape, &enterFile);
    QDragMoveEvent overFile(widgetPoint({700, 400}), Qt::CopyAction, fileDrag, Qt::LeftButton, {});
    QApplication::sendEvent(shape, &overFile);
    QDropEvent dropFile(widgetPoint({700, 400}), Qt::CopyAction, fileDrag, Qt::LeftButton, {});
    QApplication::sendEvent(shape, &dropFile);
    ASSERT_TRUE(runUntil([&] { return project->titleCount() == 3 && titleItems().size() == 4; }));
    delete fileDrag;

    // A sub-menu on the first title's item.
    focusCanvas();
    editor->setSelectedItemArray({titleItems()[0]});
    // The confirmation alert the command raises is answered YES in advance. Afterwards
    // previousPageAction takes the editor back to the main page before the aspect switch.
    answerNextAlert("YES");
    command("createSubmenuButtonMAction:")->trigger();
    ASSERT_TRUE(runUntil([&] { return controller->dvd()->menus().size() == 2; }));
    editor->previousPageAction();

    // After the switch, every menu, including the sub-menu, must be 640 by 480. Expected buttons
    // are collected only for the main page's title items.
    controller->view()->aspectPopButton()->setCurrentIndex(0);
    emit controller->view()->aspectPopButton()->activated(0);
    ASSERT_EQ(controller->dvd()->aspectType(), 0);
    QList<QRectF> expectedButtons;
    const QSizeF fit(720, 576);
    for (const auto &menu : controller->dvd()->menus()) {
        EXPECT_EQ(menu->menuSize(), QSizeF(640, 480));
        if (menu == page())
            for (const auto &item : titleItems()) {
                // Each frame is scaled into the 720 by 576 PAL picture, then flipped to rows from
                // the top. For example, r.y 100 with height 50 becomes top row 576 - 100 - 50 =
                // 426.
                const QRectF r
                    = DVDMenuMake::scaleRectMenuSizeFitSize(item->frame(), menu->menuSize(), fit);
                expectedButtons << QRectF(r.x(), 576 - r.y() - r.height(), r.width(), r.height());
            }
    }
    saveGrab(*controller->window(), "canvas2-before-disc");

    QTest::mouseClick(controller->burnButton(), Qt::LeftButton);
    BurnSettingWindow *sheet = controller->burnSettingWindow();
    ASSERT_TRUE(sheet->isVisible());
    // The checks on the disc below expect PAL titles. The folder answer is queued before Choose
    // Folder is clicked, so the start button acts on that folder.
    sheet->burnType()->button(1)->click();
    sheet->tvStandardType()->button(1)->click();
    sheet->dvdNameField()->setText("Canvas");
    panels.panel->directories << output.path();
    QTest::mouseClick(sheet->chooseFolderButton(), Qt::LeftButton);
    QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForProductionEnd(*controller));
    ASSERT_EQ(controller->lastProductionRequest().result.state, ProductionResult::State::Done)
        << controller->lastProductionRequest().result.reason.toStdString();

    const QString folder = output.filePath("Canvas");
    const testing_support::DiscInfo disc = testing_support::readDisc(folder);
    ASSERT_TRUE(disc.ok) << disc.error.toStdString();
    ASSERT_EQ(disc.titles.size(), 3);
    // All three titles, the two from Add Video plus the dropped file, must carry the PAL format
    // and the 4/3 aspect.
    for (const auto &title : disc.titles) {
        EXPECT_EQ(title.format, "PAL");
        EXPECT_EQ(title.aspect, "4/3");
    }
    const testing_support::MenuOnDisc menu = testing_support::readMenuOnDisc(folder);
    ASSERT_TRUE(menu.opened);
    // The main page and the sub-menu page each have their program chain.
    EXPECT_GE(menu.menuProgramChains, 2);
    ASSERT_FALSE(menu.buttonTables.isEmpty());
    const QList<testing_support::ButtonOnDisc> &mainButtons = menu.buttonTables.first();
    // Each expected rectangle must match some button in the first button table within one pixel on
    // all four edges. A button may satisfy more than one expected rectangle.
    for (const QRectF &expected : expectedButtons) {
        bool found = false;
        for (const auto &button : mainButtons)
            found = found
                    || (std::abs(button.x0 - expected.x()) <= 1
                        && std::abs(button.y0 - expected.y()) <= 1
                        && std::abs(button.x1 - expected.right()) <= 1
                        && std::abs(button.y1 - expected.bottom()) <= 1);
        EXPECT_TRUE(found) << expected.x() << "," << expected.y() << " " << expected.width() << "x"
                           << expected.height();
    }
}

} // namespace
