// Real drags of title rows, with the pointer driven by xdotool on a private Xvfb display: what the
// offscreen platform cannot run (QDrag::exec and its drop targets). The program runs on the xcb
// platform here; without Xvfb or xdotool the tests skip themselves.

#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/model/DVDMenu.h"
#include "app/AppExtention/DVDMenuExtention.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/Controller/MainWindowController.h"
#include "app/Controller/MenuEditViewController.h"
#include "app/Controller/SourceViewController.h"
#include "app/View/MainView/MainWindowView.h"
#include "app/View/MenuEditView/CanvasBgView.h"
#include "app/View/SourceView/DVDTitleView.h"
#include "app/View/SourceView/SourceTableView.h"
#include "app/View/SourceView/TitleStateView.h"
#include "support/ClipFixtures.h"
#include "support/PrivateXDisplay.h"
#include "support/ShellTesting.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMainWindow>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using namespace shell_testing;
using app_testing::ClipFixtures;

const bool xDisplay = installPrivateXDisplay();

// The title rows' pictures; made once the application is.
class ShellPictures : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ApplicationImage::setResourcesFolder(QStringLiteral(DW_BINARY_DIR "/resources"));
    }
};
const auto *const pictures = ::testing::AddGlobalTestEnvironment(new ShellPictures);

DVDTitleDataRef title(const QString &name)
{
    auto made = std::make_shared<DVDTitleData>();
    made->setName(name);
    auto clip = MediaData::mediaDataWithPath(ClipFixtures::shared().colour("blue", 6));
    clip->setSuperData(made);
    made->setMediaArray({clip});
    return made;
}

TEST(TitleDragUnderX11, ATitleOntoThePageStaysBelowTheLastItMovesAndOnTheWindowItGoes)
{
    if (!havePrivateXDisplay())
        GTEST_SKIP() << "no Xvfb or xdotool";
    QWidget host;
    host.setWindowTitle(QStringLiteral("Title drag"));
    host.setGeometry(0, 0, 700, 520);
    EditingProject project;
    auto *list = new SourceViewController(project, &host);
    list->view()->setGeometry(0, 0, 302, 400);
    // The menu page beside the list.
    auto *page = new QWidget(&host);
    page->setGeometry(320, 0, 360, 400);
    page->setAutoFillBackground(true);
    page->setPalette(QPalette(QColor(90, 90, 110)));
    list->setMenuDropTarget(page);
    project.insertTitles(0, {title("T1"), title("T2"), title("T3")});
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    project.setEdited(false);
    ASSERT_TRUE(runUntil([&] { return list->tableView()->titleRows()[2]->geometry().y() == 152; }));
    const auto names = [&] {
        QStringList out;
        for (const auto &t : project.titles())
            out << t->name();
        return out;
    };
    // The rows slide into their places after a move.
    const auto rowsInPlace = [&] {
        const auto rows = list->tableView()->titleRows();
        for (qsizetype row = 0; row < rows.size(); ++row)
            if (rows[row]->geometry().y() != 4 + 74 * row)
                return false;
        return true;
    };
    const auto drag = [&](int row, QPoint to) {
        ASSERT_TRUE(runUntil(rowsInPlace));
        const QPoint from = list->tableView()->titleRows()[row]->mapToGlobal(QPoint(150, 35));
        // The drag runs its own loop inside this one until the button goes up.
        EXPECT_TRUE(runXdotool(xdotoolDragScript(from, to)));
        // Every event the pointer made has reached the program and been handled: the drag has
        // ended, and whatever its end does has been done.
        QGuiApplication::sync();
    };

    drag(0, page->mapToGlobal(QPoint(180, 200)));
    EXPECT_EQ(names(), QStringList({"T1", "T2", "T3"})) << "a title over the page stays";
    EXPECT_FALSE(project.isEdited());

    // The gap under the last row.
    drag(0, list->tableView()->mapToGlobal(QPoint(100, 300)));
    EXPECT_EQ(names(), QStringList({"T2", "T3", "T1"}));
    EXPECT_TRUE(project.isEdited());
    EXPECT_TRUE(runUntil(rowsInPlace));
    saveGrab(host, QStringLiteral("list-real-drag"));

    // Let go over the window below the list: the title leaves.
    drag(0, host.mapToGlobal(QPoint(400, 470)));
    EXPECT_EQ(names(), QStringList({"T3", "T1"}));
}

// The canvas of the main window is where a title gets its item: a row let go on an empty spot of
// the page becomes a new item there, and one let go on an empty slot fills the slot. The list
// itself is unchanged by both.
TEST(TitleDragUnderX11, ATitleLetGoOnTheWindowsCanvasGetsAnItemOrFillsTheEmptySlot)
{
    if (!havePrivateXDisplay())
        GTEST_SKIP() << "no Xvfb or xdotool";
    ScopedPanels panels;
    auto controller = std::make_shared<MainWindowController>();
    ControllerFunction::setMainWndController(controller);
    controller->newDocumentProject();
    QMainWindow *window = controller->window();
    window->setGeometry(0, 0, 1000, 740);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    MenuEditViewController *editor = controller->menuEditController();
    CanvasBgView *canvas = editor->canvasView();
    SourceViewController *list = controller->sourceController();
    EditingProject *project = controller->project();

    // Two titles in the list, neither on the page.
    QTemporaryDir clips;
    QStringList paths;
    for (const QString &name : {QStringLiteral("Beach"), QStringLiteral("City")}) {
        paths << clips.filePath(name + ".mp4");
        ASSERT_TRUE(QFile::copy(ClipFixtures::shared().colour("blue", 6), paths.last()));
    }
    ASSERT_TRUE(list->importFiles(paths, {}, /*toMenu=*/false));
    ASSERT_TRUE(runUntil([&] { return !list->isImporting() && project->titleCount() == 2; }));
    const DVDMenuRef page = controller->dvd()->menus().first();
    const auto items = [&] { return DVDMenuExtention::titleItems(*page); };
    const auto itemFor = [&](const DVDTitleDataRef &title) {
        DVDMenuItemRef found;
        for (const auto &item : items())
            if (item->jump() == title)
                found = item;
        return found;
    };
    const DVDTitleDataRef beach = project->titles()[0];
    const DVDTitleDataRef city = project->titles()[1];
    ASSERT_FALSE(itemFor(beach));
    ASSERT_FALSE(itemFor(city));
    const qsizetype itemsBefore = items().size();
    const auto screenPoint
        = [&](QPointF menu) { return canvas->mapToGlobal(canvas->menuTransform().map(menu)); };
    const auto dragRow = [&](int row, QPoint to) {
        // The rows slide into their places after an import.
        ASSERT_TRUE(runUntil([&] {
            return list->tableView()->titleRows().size() > row
                   && list->tableView()->titleRows()[row]->geometry().y() == 4 + 74 * row;
        }));
        const QPoint from = list->tableView()->titleRows()[row]->mapToGlobal(QPoint(150, 35));
        EXPECT_TRUE(runXdotool(xdotoolDragScript(from, to)));
        // As above: the drag has ended and its end has been handled.
        QGuiApplication::sync();
    };

    // An empty spot of the page: a new item for the title, centred where the row was let go.
    const QPointF spot(240, 300);
    dragRow(0, screenPoint(spot).toPoint());
    ASSERT_TRUE(itemFor(beach)) << "the title dropped on the page has no item";
    EXPECT_EQ(items().size(), itemsBefore + 1);
    EXPECT_LT(QLineF(itemFor(beach)->frame().center(), spot).length(), 2.0);
    EXPECT_EQ(project->titles(), QList<DVDTitleDataRef>({beach, city}));

    // An empty slot placed with the add-frame button takes the second title: no new item.
    QTest::mouseClick(controller->view()->addFrameButton(), Qt::LeftButton);
    ASSERT_TRUE(editor->isAddFrameModeOn());
    const QPointF slotAt(560, 140);
    editor->doMonitorInCreartFrameTitle(MenuEditViewController::MonitorEvent::MouseMoved,
                                        screenPoint(slotAt).toPoint());
    editor->doMonitorInCreartFrameTitle(MenuEditViewController::MonitorEvent::LeftMouseDown,
                                        screenPoint(slotAt).toPoint());
    ASSERT_EQ(items().size(), itemsBefore + 2);
    DVDMenuItemRef slot;
    for (const auto &item : items())
        if (!item->jump())
            slot = item;
    ASSERT_TRUE(slot);
    dragRow(1, screenPoint(slot->frame().center()).toPoint());
    EXPECT_EQ(slot->jump(), city) << "the empty slot was not filled";
    EXPECT_EQ(items().size(), itemsBefore + 2);
    EXPECT_EQ(project->titles(), QList<DVDTitleDataRef>({beach, city}));
    EXPECT_TRUE(project->isEdited());
    // The list marks both titles as on the page once it has caught up with the drops.
    EXPECT_TRUE(runUntil([&] {
        for (const DVDTitleView *row : list->tableView()->titleRows())
            if (row->stateView()->state() != TitleStateView::State::OnMenu)
                return false;
        return true;
    }));
    saveGrab(*window, QStringLiteral("canvas-real-drag"));

    ControllerFunction::setMainWndController(nullptr);
}

} // namespace
