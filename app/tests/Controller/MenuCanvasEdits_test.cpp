// The menu canvas's page edits as a person makes them, on a real project in an 874 x 500 canvas
// where a page shows at scale 1 (a 16:9 page's menu point (x, y) at pixel (x + 10, 490 - y), a
// 4:3 page's at (x + 117, 490 - y)): imported titles on their default slots, the add-frame mode,
// drops of titles and files, the bar beside the selected item with its sub-menus, deletion and the
// aspect switch.

#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/model/DVDMenu.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Document/MenuPageEdits.h"
#include "app/AppExtention/MenuTitleItems.h"
#include "app/AppExtention/SubMenuDepth.h"
#include "app/AppExtention/TitlePageEdits.h"
#include "app/Controller/MenuEditViewController.h"
#include "app/Controller/SourceViewController.h"
#include "app/View/MenuEditView/CanvasBgView.h"
#include "app/View/MenuEditView/ItemControlView.h"
#include "app/View/MenuEditView/ShapeView.h"
#include "support/AppFakes.h"
#include "support/DamagedTemplates.h"
#include "support/ShellTesting.h"
#include "testsupport/MediaFixtures.h"

#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace shell_testing;

namespace {

// The window side the editor asks: the project, the title list and the sheet parent.
class Owner : public MainWindowControllerInterface
{
public:
    // Each project getter forwards to edited, so SetUp fills edited before it builds the editor
    // that asks for these.
    std::shared_ptr<DVDLibrary> dvd() const override { return edited->dvd(); }
    QList<std::shared_ptr<TempEditData>> tempDataArray() const override
    {
        return edited->tempDataArray();
    }
    std::shared_ptr<TempDvdData> tempDvdData() const override { return edited->tempDvdData(); }
    // Every resource path resolves to an empty string here.
    QString pathForResourcePath(const QString &) const override { return {}; }
    MenuEditControllerInterface *menuEditController() const override { return editor; }
    // Capacity changes are ignored.
    void changeCapacityValue() override {}
    EditingProject *project() const override { return edited; }
    // Rebuilds the project's menu and reports success every time.
    bool updateDvdMenuThroughProject() override
    {
        edited->updateDvdMenu();
        return true;
    }
    // Window-modal dialogs opened on this window are what the drop test uses as a sheet.
    QWidget *sheetParent() const override { return window; }
    SourceViewController *sourceController() const override { return source; }

    // Borrowed pointers: the fixture owns the project, window and editor, and the window owns the
    // source list and the canvas as children.
    EditingProject *edited = nullptr;
    MenuEditControllerInterface *editor = nullptr;
    QWidget *window = nullptr;
    SourceViewController *source = nullptr;
};

// Compares each component within 1e-3, so a frame reached through scaling and offsets still
// matches a literal rectangle.
void expectRect(const QRectF &actual, const QRectF &expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-3);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-3);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-3);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-3);
}

// Makes a title that has only a name; callers insert it into the project themselves.
DVDTitleDataRef namedTitle(const QString &name)
{
    auto title = std::make_shared<DVDTitleData>();
    title->setName(name);
    return title;
}

// Saves a grab of the widget as a PNG in a fixed folder, creating the folder first. Nothing about
// the image is checked.
QString shot(QWidget &widget, const QString &name)
{
    QDir().mkpath(QStringLiteral("/tmp/shots-canvas2"));
    const QString path = QStringLiteral("/tmp/shots-canvas2/%1.png").arg(name);
    widget.grab().save(path);
    return path;
}

class MenuCanvasEdits : public ::testing::Test
{
protected:
    // Builds the window as the app lays it out: the source list takes the left 120 pixels and the
    // canvas the next 874. The owner's edited, window and source fields are filled before the
    // editor is built from the owner, and owner.editor right after. The window is shown before the
    // menu items are initialised and the first page is loaded.
    void SetUp() override
    {
        application();
        project = std::make_unique<EditingProject>();
        owner.edited = project.get();
        window = std::make_unique<QWidget>();
        window->resize(1000, 520);
        owner.window = window.get();
        source = new SourceViewController(*project, window.get());
        source->view()->setGeometry(0, 0, 120, 500);
        owner.source = source;
        editor = std::make_unique<MenuEditViewController>(owner);
        owner.editor = editor.get();
        canvas = new CanvasBgView(window.get());
        canvas->setGeometry(120, 0, 874, 500);
        editor->setCanvasView(canvas);
        // The editor reads and writes the fixture's flag through these, so a test can see when the
        // canvas takes the keyboard from the list.
        editor->setSourceFocus([this] { return sourceFocus; },
                               [this](bool inSource) { sourceFocus = inSource; });
        window->show();
        editor->initMenuEditItems();
        editor->updateMenuPage(page());
        shape = canvas->shapeView();
        // A title in the list, so that edits count (an empty untitled project never does).
        listed = namedTitle("listed");
        project->insertTitles(0, {listed});
        // Cleared after the insert so each test starts unedited and can see an edit set the flag.
        project->setEdited(false);
    }
    void TearDown() override
    {
        // Torn down editor first, then the window with its child views, then the project they all
        // refer to.
        editor.reset();
        window.reset();
        project.reset();
    }

    // The disc's first menu, the main page while no test reorders menus.
    DVDMenuRef page() const { return project->dvd()->menus().first(); }
    // A page under 700 wide is the 640-wide 4:3 one, otherwise the 854-wide 16:9 one. Either is
    // centred in 874: (874 - 640) / 2 = 117 and (874 - 854) / 2 = 10.
    double offsetX() const { return page()->menuSize().width() < 700 ? 117 : 10; }
    QPoint pixel(QPointF menu) const
    {
        // Menu y counts up from the page's bottom at pixel row 490, so menu (300, 300) on a 16:9
        // page is pixel (310, 190).
        return QPoint(qRound(menu.x() + offsetX()), qRound(490 - menu.y()));
    }
    // Global position, for the monitor calls that take screen points.
    QPoint screen(QPointF menu) const { return canvas->mapToGlobal(pixel(menu)); }
    DVDMenuItemList titleItems() const { return MenuTitleItems::currentPageTitles(*page()); }
    // A null title leaves an empty slot. EXPECT rather than ASSERT lets the test go on with a null
    // item.
    DVDMenuItemRef addSlot(const QRectF &frame, const DVDTitleDataRef &title = nullptr)
    {
        const auto item = editor->addNewTitleItemWithDVDTitleData(title, frame);
        EXPECT_TRUE(item);
        return item;
    }
    // Index 0 gives the 640 x 480 page (checked below) and 1 the 854 x 480 one; the action applies
    // the chosen index.
    void switchAspect(int index)
    {
        editor->setAspectIndex(index);
        editor->aspectChangedAction();
    }
    void select(const DVDMenuItemList &items) { editor->setSelectedItemArray(items); }

    std::unique_ptr<EditingProject> project;
    Owner owner;
    std::unique_ptr<QWidget> window;
    SourceViewController *source = nullptr;
    std::unique_ptr<MenuEditViewController> editor;
    CanvasBgView *canvas = nullptr;
    ShapeView *shape = nullptr;
    DVDTitleDataRef listed;
    bool sourceFocus = true;
};

TEST_F(MenuCanvasEdits, ImportedTitlesTakeTheDefaultSlotsOnlyWhileTheAddFlagIsOn)
{
    // Switched to 4:3 first, so the default slots are those of a 640-wide page.
    switchAspect(0);
    ASSERT_EQ(page()->menuSize(), QSizeF(640, 480));
    const QList<DVDTitleDataRef> titles{namedTitle("a"), namedTitle("b"), namedTitle("c")};
    // Placed after the fixture's title at index 0.
    project->insertTitles(1, titles);

    // With the flag clear nothing is placed, yet the canvas takes the keyboard.
    editor->importFileCreateMenuItemWithDVDTitleData(titles[0]);
    EXPECT_TRUE(titleItems().isEmpty());
    EXPECT_FALSE(sourceFocus);

    // With the flag on, each import takes the next free default slot.
    shape->setShowAddFrameRect(true);
    for (const auto &title : titles)
        editor->importFileCreateMenuItemWithDVDTitleData(title);
    shape->closeAddFrameRect();
    // Slots are 240 x 180 with 20 between them: 20 + 240 + 20 = 280 for the second, and the third
    // wraps a row down, 276 - 200 = 76.
    const QList<QPointF> expected{{20, 276}, {280, 276}, {20, 76}};
    ASSERT_EQ(titleItems().size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        expectRect(titleItems()[i]->frame(), QRectF(expected[i], QSizeF(240, 180)));
        // Each slot plays the title imported into it, in import order.
        EXPECT_EQ(titleItems()[i]->jump(), titles[i]);
    }
}

TEST_F(MenuCanvasEdits, AddFrameModeFollowsThePointerAndAClickMakesOneEmptySlot)
{
    // Entering the mode shows the follower window before the pointer reaches the page.
    editor->addFrameMenuAction();
    ASSERT_TRUE(editor->isAddFrameModeOn());
    ASSERT_TRUE(editor->addFrameMenuWnd()->isVisible());
    // On the margin before the page: the follower keeps following, the mode goes on.
    editor->doMonitorInCreartFrameTitle(MenuEditViewController::MonitorEvent::MouseMoved,
                                        canvas->mapToGlobal(QPoint(4, 250)));
    EXPECT_TRUE(editor->isAddFrameModeOn());
    EXPECT_TRUE(editor->addFrameMenuWnd()->isVisible());
    shot(*editor->addFrameMenuWnd(), "add-frame-follower");

    // Over the page the canvas shows the place; a real pointer move reaches the mode too.
    QMouseEvent moveEvent(QEvent::MouseMove,
                          pixel({300, 300}),
                          screen({300, 300}),
                          Qt::NoButton,
                          Qt::NoButton,
                          Qt::NoModifier);
    // Sent straight to the shape view, so the mode reacts before the next line checks it.
    QApplication::sendEvent(shape, &moveEvent);
    EXPECT_FALSE(editor->addFrameMenuWnd()->isVisible());
    ASSERT_TRUE(shape->showAddFrameRect());
    // The frame is 240 x 180 and centred on the pointer: (300 - 120, 300 - 90) = (180, 210).
    expectRect(shape->addFrameRect(), {180, 210, 240, 180});
    shot(*canvas, "add-frame-place");
    // Centring on x 10 would give 10 - 120 = -110; the frame is held at the page's left edge, 0.
    editor->doMonitorInCreartFrameTitle(MenuEditViewController::MonitorEvent::MouseMoved,
                                        screen({10, 300}));
    expectRect(shape->addFrameRect(), {0, 210, 240, 180});

    // Back over the page, then a press commits the frame at the shown place.
    editor->doMonitorInCreartFrameTitle(MenuEditViewController::MonitorEvent::MouseMoved,
                                        screen({300, 300}));
    editor->doMonitorInCreartFrameTitle(MenuEditViewController::MonitorEvent::LeftMouseDown,
                                        screen({300, 300}));
    ASSERT_EQ(titleItems().size(), 1);
    expectRect(titleItems().first()->frame(), {180, 210, 240, 180});
    // A frame placed by hand plays nothing until a title is dropped on it.
    EXPECT_EQ(titleItems().first()->jump(), nullptr);
    EXPECT_FALSE(editor->isAddFrameModeOn());
    EXPECT_FALSE(shape->showAddFrameRect());
    EXPECT_FALSE(editor->addFrameMenuWnd()->isVisible());
    // Counts as an edit because the project holds a title.
    EXPECT_TRUE(project->isEdited());
    // The monitors are gone: further moves change nothing.
    QApplication::sendEvent(shape, &moveEvent);
    EXPECT_FALSE(shape->showAddFrameRect());
    EXPECT_EQ(titleItems().size(), 1);
}

TEST_F(MenuCanvasEdits, AddFrameModeEndsWithoutAnItemWhenThePointerLeaves)
{
    using Event = MenuEditViewController::MonitorEvent;
    // Each row ends the mode in a different way; the loop then checks that no item or follower is
    // left behind.
    struct Row
    {
        const char *name;
        std::function<void()> steps;
    };
    const Row rows[] = {
        {"leaving the window",
         [this] {
             // 40 pixels past the window's outer frame on both axes, so the pointer is outside the
             // window.
             const QRect frame = window->frameGeometry();
             editor->doMonitorInCreartFrameTitle(Event::MouseMoved,
                                                 frame.bottomRight() + QPoint(40, 40));
         }},
        {"a click on the grey margin",
         [this] {
             // Pixel 4 lies in the 10-pixel grey margin left of the 16:9 page.
             editor->doMonitorInCreartFrameTitle(Event::LeftMouseDown,
                                                 canvas->mapToGlobal(QPoint(4, 250)));
         }},
        {"onto the page and off again",
         [this] {
             editor->doMonitorInCreartFrameTitle(Event::MouseMoved, screen({300, 300}));
             editor->doMonitorInCreartFrameTitle(Event::MouseMoved,
                                                 canvas->mapToGlobal(QPoint(4, 250)));
         }},
        {"Escape before the pointer reached the page",
         [this] { QTest::keyClick(window.get(), Qt::Key_Escape); }},
        {"Escape over the page",
         [this] {
             editor->doMonitorInCreartFrameTitle(Event::MouseMoved, screen({300, 300}));
             ASSERT_TRUE(shape->showAddFrameRect());
             QTest::keyClick(shape, Qt::Key_Escape);
         }},
    };
    // Each row starts the mode afresh; no row creates an item, so the list stays empty from one
    // row to the next.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        editor->addFrameMenuAction();
        ASSERT_TRUE(editor->isAddFrameModeOn());
        row.steps();
        EXPECT_FALSE(editor->isAddFrameModeOn());
        EXPECT_FALSE(shape->showAddFrameRect());
        EXPECT_FALSE(editor->addFrameMenuWnd()->isVisible());
        EXPECT_TRUE(titleItems().isEmpty());
        // The follower does not come back: the pointer's moves no longer reach the mode.
        QMouseEvent move(QEvent::MouseMove,
                         pixel({300, 300}),
                         screen({300, 300}),
                         Qt::NoButton,
                         Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(shape, &move);
        EXPECT_FALSE(editor->addFrameMenuWnd()->isVisible());
        EXPECT_FALSE(shape->showAddFrameRect());
        // Nor does the next click on the page place a frame.
        QTest::mouseClick(shape, Qt::LeftButton, Qt::NoModifier, pixel({300, 300}));
        EXPECT_TRUE(titleItems().isEmpty());
    }
    // A commit with the frame off creates nothing, yet the document counts as edited.
    project->setEdited(false);
    // Called directly with the add frame hidden, the case a stray commit would hit.
    shape->mouseDownAddFrameWithData(nullptr);
    EXPECT_TRUE(titleItems().isEmpty());
    EXPECT_TRUE(project->isEdited());
}

// --- Drops --------------------------------------------------------------------------------------------

struct Drag
{
    // Owns the mime data for its whole life; every event it sends only borrows it, so one Drag can
    // enter, move and drop many times.
    explicit Drag(QMimeData *data)
        : mime(data)
    {}
    // Returns whether the target accepted the event.
    bool enter(QWidget *target, QPoint at)
    {
        QDragEnterEvent event(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    }
    bool move(QWidget *target, QPoint at)
    {
        QDragMoveEvent event(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    }
    void leave(QWidget *target)
    {
        QDragLeaveEvent event;
        QApplication::sendEvent(target, &event);
    }
    void drop(QWidget *target, QPoint at)
    {
        QDropEvent event(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    std::unique_ptr<QMimeData> mime;
};

// Carries only the custom format; which title is dragged comes from the source list's selection,
// and with no selection the drag is refused (see the refusal test).
QMimeData *titleMime()
{
    auto *mime = new QMimeData;
    mime->setData(QStringLiteral("MediaDataIndexType"), QByteArray("paths"));
    return mime;
}

TEST_F(MenuCanvasEdits, ATitleDroppedOnAnEmptySlotFillsItElsewhereItGetsANewItem)
{
    const auto dragged = namedTitle("dragged");
    const auto other = namedTitle("other");
    project->insertTitles(1, {dragged, other});
    // The selection makes this title the one a title drag carries.
    source->selectedSingleTitle(dragged);
    const auto empty = addSlot({40, 40, 240, 180});
    // Given an image so the drop can be seen to clear it.
    empty->setMenuStaticImage(QImage(8, 8, QImage::Format_ARGB32));
    const auto filled = addSlot({560, 40, 240, 180}, other);
    const auto withSubMenu = addSlot({300, 260, 240, 180});
    // A slot with a sub-menu must not take a drop, even though it plays no title.
    ASSERT_TRUE(project->addSubMenuPage(withSubMenu, nullptr));

    Drag drag(titleMime());
    // Menu (100, 100) lies inside the empty slot, which spans x 40 to 280 and y 40 to 220.
    ASSERT_TRUE(drag.enter(shape, pixel({100, 100})));
    ASSERT_TRUE(drag.move(shape, pixel({100, 100})));
    // Over an empty slot the slot is outlined instead of showing a new frame.
    EXPECT_EQ(shape->draggedInItem(), empty);
    EXPECT_FALSE(shape->showAddFrameRect());
    shot(*canvas, "drop-outline");
    drag.drop(shape, pixel({100, 100}));
    EXPECT_EQ(empty->jump(), dragged);
    EXPECT_TRUE(empty->menuStaticImage().isNull());
    // Filling a slot adds no item: still three.
    EXPECT_EQ(titleItems().size(), 3);
    EXPECT_EQ(shape->draggedInItem(), nullptr);
    EXPECT_TRUE(project->isEdited());

    struct Row
    {
        const char *name;
        QPointF at;
    };
    const Row rows[]
        = {{"over a filled slot", {600, 100}}, {"over a slot with a sub-menu", {400, 340}}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const qsizetype before = titleItems().size();
        ASSERT_TRUE(drag.enter(shape, pixel(row.at)));
        ASSERT_TRUE(drag.move(shape, pixel(row.at)));
        EXPECT_EQ(shape->draggedInItem(), nullptr);
        ASSERT_TRUE(shape->showAddFrameRect());
        // The frame shown during the drag is where the new item lands.
        const QRectF place = shape->addFrameRect();
        drag.drop(shape, pixel(row.at));
        ASSERT_EQ(titleItems().size(), before + 1);
        expectRect(titleItems().last()->frame(), place);
        EXPECT_EQ(titleItems().last()->jump(), dragged);
        EXPECT_FALSE(shape->showAddFrameRect());
    }

    // Leaving clears the outline and the add frame.
    drag.enter(shape, pixel({100, 300}));
    // (100, 300) is on no slot, so the add frame shows there.
    drag.move(shape, pixel({100, 300}));
    EXPECT_TRUE(shape->showAddFrameRect());
    drag.leave(shape);
    EXPECT_FALSE(shape->showAddFrameRect());
    EXPECT_EQ(shape->draggedInItem(), nullptr);
}

TEST_F(MenuCanvasEdits, DropsAreRefusedForAClipASheetAndWithoutMenus)
{
    const auto title = namedTitle("t");
    project->insertTitles(1, {title});
    Drag drag(titleMime());

    // With nothing selected in the list, there is no title to drag, so the canvas refuses it.
    source->clearSelection();
    EXPECT_FALSE(drag.enter(shape, pixel({300, 300})));
    EXPECT_FALSE(drag.move(shape, pixel({300, 300})));
    EXPECT_FALSE(shape->showAddFrameRect());

    source->selectedSingleTitle(title);
    // Entering alone is accepted again; the refusals that follow come from the move.
    EXPECT_TRUE(drag.enter(shape, pixel({300, 300})));
    {
        // A window-modal dialog on the sheet parent makes moves be refused while it is open.
        QDialog sheet(window.get());
        sheet.setWindowModality(Qt::WindowModal);
        sheet.open();
        EXPECT_FALSE(drag.move(shape, pixel({300, 300})));
        EXPECT_FALSE(shape->showAddFrameRect());
        sheet.reject();
    }
    // With no menu the move is refused, and accepted again once menus are back on.
    editor->setNoMenu(true);
    EXPECT_FALSE(drag.move(shape, pixel({300, 300})));
    editor->setNoMenu(false);
    EXPECT_TRUE(drag.move(shape, pixel({300, 300})));
    drag.leave(shape);
}

class MenuCanvasFileDrops : public MenuCanvasEdits
{
protected:
    // Copies one generated clip under a new name for each path; the round in the name keeps paths
    // unique across calls, since QFile::copy does not overwrite an existing file.
    QStringList clips(int count)
    {
        const QString made = fixtures::MediaFixtures::shared().h264AacMp4(6);
        EXPECT_FALSE(made.isEmpty());
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const QString path = folder.filePath(QStringLiteral("clip%1-%2.mp4").arg(round).arg(i));
            QFile::copy(made, path);
            paths << path;
        }
        ++round;
        return paths;
    }
    // One local-file URL per path, the form a file drag from outside carries.
    QMimeData *filesMime(const QStringList &paths)
    {
        auto *mime = new QMimeData;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        mime->setUrls(urls);
        return mime;
    }
    // The temporary folder and its clips are removed when the fixture ends.
    QTemporaryDir folder;
    int round = 0;
};

TEST_F(MenuCanvasFileDrops, DroppedFilesBecomeTitlesWithItemsSteppingFromTheDropPoint)
{
    struct Row
    {
        const char *name;
        QPointF at;
        QList<QPointF> places;
    };
    const Row rows[] = {
        {"in the middle", {300, 300}, {{180, 210}, {200, 190}, {220, 170}}},
        {"near the lower right corner", {800, 60}, {{614, 0}, {614, 0}, {614, 0}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const qsizetype titlesBefore = project->titleCount();
        const qsizetype itemsBefore = titleItems().size();
        Drag drag(filesMime(clips(3)));
        ASSERT_TRUE(drag.enter(shape, pixel(row.at)));
        ASSERT_TRUE(drag.move(shape, pixel(row.at)));
        drag.drop(shape, pixel(row.at));
        // Files import asynchronously; the wait ends once the import is done and the drop frame is
        // hidden.
        ASSERT_TRUE(runUntil([&] { return !source->isImporting() && !shape->showAddFrameRect(); }));
        ASSERT_EQ(project->titleCount(), titlesBefore + 3);
        const DVDMenuItemList items = titleItems().mid(itemsBefore);
        ASSERT_EQ(items.size(), 3);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            expectRect(items[i]->frame(), QRectF(row.places[i], QSizeF(240, 180)));
            // Items map one-to-one to the new titles, in the order the files were dropped.
            EXPECT_EQ(items[i]->jump(), project->titles()[titlesBefore + i]);
        }
        // The list of titles the drag created is emptied once they are placed.
        EXPECT_TRUE(shape->dragOnCanvasCreatedTitleArray().isEmpty());
    }
}

TEST_F(MenuCanvasFileDrops, FilesDroppedOnAnEmptySlotFillItAndStepFromIt)
{
    // Menu (150, 250) falls inside this 160 x 120 slot at (100, 200).
    const auto slot = addSlot({100, 200, 160, 120});
    Drag drag(filesMime(clips(2)));
    ASSERT_TRUE(drag.enter(shape, pixel({150, 250})));
    ASSERT_TRUE(drag.move(shape, pixel({150, 250})));
    EXPECT_EQ(shape->draggedInItem(), slot);
    EXPECT_FALSE(shape->showAddFrameRect());
    drag.drop(shape, pixel({150, 250}));
    // The fixture's title plus the two clips gives three titles.
    ASSERT_TRUE(runUntil([&] { return !source->isImporting() && project->titleCount() == 3; }));
    ASSERT_TRUE(runUntil([&] { return titleItems().size() == 2; }));
    EXPECT_EQ(slot->jump(), project->titles()[1]);
    // Never a zero-size item: the second steps from the slot and keeps its size.
    expectRect(titleItems()[1]->frame(), {120, 180, 160, 120});
    EXPECT_EQ(titleItems()[1]->jump(), project->titles()[2]);
}

// --- The bar, sub-menus, deletion and aspect ---------------------------------------------------------

TEST_F(MenuCanvasEdits, TheBarSitsBesideTheOneSelectedItemWithTheRightButtons)
{
    // Spans menu y 200 to 300, with room on the page below it.
    const auto title = addSlot({300, 200, 200, 100}, listed);
    const auto low = addSlot({300, 10, 200, 100});
    // The page's first button item, or null when there is none.
    const DVDMenuItemRef button = editor->menuItemButtonArray().value(0);
    ItemControlView *bar = editor->itemControlView();
    ASSERT_TRUE(bar);

    select({title});
    ASSERT_TRUE(bar->isVisible());
    // The bar is 264 wide and centred on the item, 300 + 100 - 132 = 268; it sits 5 below it, 200
    // - 5 - 40 = 155.
    expectRect(bar->menuFrame(), {268, 155, 264, 40});
    // The widget's top is at the frame's top in menu y, 155 + 40 = 195.
    EXPECT_EQ(bar->geometry(), QRect(pixel({268, 195}), QSize(264, 40)));
    EXPECT_EQ(bar->controlEditBtn()->text(), "Edit Frame");
    EXPECT_EQ(bar->controlEditBtn()->x(), 3);
    EXPECT_TRUE(bar->controlMenuBtn()->isVisible());
    EXPECT_EQ(bar->controlMenuBtn()->x(), 116);
    EXPECT_EQ(bar->controlMenuBtn()->text(), "Create Submenu");
    EXPECT_TRUE(editor->addRemoveMenuBtnEnable());
    shot(*canvas, "bar-below");

    select({low});
    // Below this item it would start at 10 - 45 = -35, off the page, so it goes 5 above it, 110 +
    // 5 = 115.
    expectRect(bar->menuFrame(), {268, 115, 264, 40});
    shot(*canvas, "bar-above");

    ASSERT_TRUE(button);
    {
        // A button gets a narrower, 124-wide bar with only an edit button and no sub-menu command.
        select({button});
        EXPECT_EQ(bar->controlEditBtn()->text(), "Edit Button");
        EXPECT_EQ(bar->controlEditBtn()->x(), 4);
        EXPECT_FALSE(bar->controlMenuBtn()->isVisible());
        EXPECT_EQ(bar->menuFrame().width(), 124);
        EXPECT_FALSE(editor->addRemoveMenuBtnEnable());
    }
    // With more than one item selected the bar hides.
    select({title, low});
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(editor->addRemoveMenuBtnEnable());

    // A dialog opens 50 to the right of the item, never past the screen's edge.
    select({title});
    QWidget dialog;
    dialog.resize(300, 200);
    // Menu x 500 is the selected item's right edge; y 250 is its middle.
    editor->resetWndFrame(&dialog);
    const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
    const int itemRight = canvas->mapToGlobal(pixel({500, 250})).x();
    EXPECT_EQ(dialog.x(), std::min(itemRight + 50, screenWidth - dialog.frameGeometry().width()));
    EXPECT_LE(dialog.x() + dialog.frameGeometry().width(), screenWidth);
    // Where the screen stops it, its right edge, window frame included, is the screen's, on its
    // first showing and on each after.
    {
        QDialog wide;
        wide.resize(screenWidth - 100, 200);
        for (const char *showing : {"first", "again"}) {
            SCOPED_TRACE(showing);
            editor->resetWndFrame(&wide);
            wide.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&wide));
            // QRect::right() is x + width - 1, so adding 1 gives the frame's outer edge.
            EXPECT_EQ(wide.frameGeometry().right() + 1, screenWidth)
                << "frame " << wide.frameGeometry().x() << "+" << wide.frameGeometry().width();
            EXPECT_EQ(wide.size(), QSize(screenWidth - 100, 200));
            wide.hide();
        }
    }

    // In a narrow window the page is shown smaller: the labels shrink with their buttons, whole.
    canvas->resize(437, 250);
    ASSERT_TRUE(bar->isVisible());
    for (const QPushButton *button : {bar->controlEditBtn(), bar->controlMenuBtn()}) {
        // Buttons narrower than 70 pixels, yet each label still fits whole.
        EXPECT_LT(button->width(), 70);
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width())
            << button->text().toStdString();
    }
    shot(*canvas, "bar-narrow");
}

TEST_F(MenuCanvasEdits, SubMenusAreCreatedOpenedAndDeletedFromTheBar)
{
    const auto title = addSlot({300, 200, 200, 100}, listed);
    const auto main = page();
    select({title});
    ItemControlView *bar = editor->itemControlView();

    // Cancel leaves the disc alone.
    QString seen;
    // Records the alert's text into seen and answers Cancel.
    answerNextAlert(QStringLiteral("Cancel"), &seen);
    bar->controlMenuBtn()->click();
    ASSERT_TRUE(runUntil([&] { return !visibleAlert(); }));
    EXPECT_TRUE(seen.startsWith("Do you want to add submenu for the DVD title ?"));
    EXPECT_EQ(project->dvd()->menus().size(), 1);

    answerNextAlert(QStringLiteral("YES"), nullptr, 20000, QStringLiteral("create-submenu-alert"));
    bar->controlMenuBtn()->click();
    // The sub-menu page is added to the disc's menus, and the editor opens it.
    ASSERT_TRUE(runUntil([&] { return project->dvd()->menus().size() == 2; }));
    const DVDMenuRef sub = project->dvd()->menus().last();
    EXPECT_EQ(sub->parent(), title);
    EXPECT_EQ(editor->menuPage(), sub);
    // The new page's first title item plays the item's title.
    EXPECT_EQ(MenuPageEdits::firstTitleOnPage(*sub), listed);
    shot(*canvas, "submenu-page");

    // Back on the main page the same button opens it.
    editor->previousPageAction();
    ASSERT_EQ(editor->menuPage(), main);
    select({title});
    // Once the item has a sub-menu, the same button is labelled to open it instead.
    EXPECT_EQ(bar->controlMenuBtn()->text(), "Edit Submenu");
    bar->controlMenuBtn()->click();
    EXPECT_EQ(editor->menuPage(), sub);

    // On the sub-menu page the command deletes it after asking; the item plays its title again.
    EXPECT_TRUE(editor->addRemoveMenuBtnEnable());
    EXPECT_EQ(editor->controlAddSubMenuTitle(), "Delete Submenu");
    seen.clear();
    // NO keeps the sub-menu; the text is recorded to check which question was asked.
    answerNextAlert(QStringLiteral("NO"), &seen);
    editor->addSubmenuAction();
    ASSERT_TRUE(runUntil([&] { return !visibleAlert() && !seen.isEmpty(); }));
    EXPECT_TRUE(seen.startsWith("Are you sure delete the submenu  ?"));
    EXPECT_EQ(project->dvd()->menus().size(), 2);
    answerNextAlert(QStringLiteral("YES"));
    editor->addSubmenuAction();
    // After the deletion the editor shows the main page, and the item plays its title again.
    ASSERT_TRUE(runUntil([&] { return project->dvd()->menus().size() == 1; }));
    EXPECT_EQ(editor->menuPage(), main);
    EXPECT_EQ(title->jump(), listed);
}

// A sub-menu on a page already as deep as a project can save is refused before the question, with
// an alert that says why; nothing changes.
TEST_F(MenuCanvasEdits, ASubMenuDeeperThanCanBeSavedIsRefusedBeforeTheQuestion)
{
    // Main pages lead on to one another: the last of 160 lies at the deepest depth.
    while (project->dvd()->menus().size() < SubMenuDepth::kMaxPageDepth)
        ASSERT_TRUE(project->addBlankPage());
    // The last blank page lies at the greatest depth a project can save.
    const DVDMenuRef deepest = project->dvd()->menus().last();
    ASSERT_EQ(SubMenuDepth::pageDepth(*project->dvd(), deepest), SubMenuDepth::kMaxPageDepth);
    project->dvd()->setCurrentMenu(deepest);
    editor->updateMenuPage(deepest);
    const auto title = addSlot({300, 200, 200, 100}, listed);
    // The item belongs to the deepest page, so its sub-menu would go one deeper.
    ASSERT_EQ(project->dvd()->menuForItem(title), deepest);
    select({title});
    // Cleared so the refusal can be seen to leave the project unedited.
    project->setEdited(false);

    QString seen;
    answerNextAlert(QStringLiteral("OK"), &seen, 20000, QStringLiteral("submenu-too-deep-alert"));
    editor->itemControlView()->controlMenuBtn()->click();
    ASSERT_TRUE(runUntil([&] { return !seen.isEmpty() && !visibleAlert(); }));
    EXPECT_EQ(
        seen,
        QStringLiteral("The sub-menus are nested too deep to be saved.\nA menu page can lie at "
                       "most 160 pages deep. Add the sub-menu to a title on a page nearer the "
                       "main menu."));
    // The page count is unchanged and the item has no sub-menu.
    EXPECT_EQ(project->dvd()->menus().size(), SubMenuDepth::kMaxPageDepth);
    EXPECT_TRUE(project->dvd()->submenusForMenuItem(title).isEmpty());
    EXPECT_FALSE(project->isEdited());
    EXPECT_EQ(editor->menuPage(), deepest);
}

// With the blank template damaged no sub-menu page can be made: the answer to the question names
// the template instead of doing nothing.
TEST_F(MenuCanvasEdits, ASubMenuFromADamagedTemplateNamesIt)
{
    const auto title = addSlot({300, 200, 200, 100}, listed);
    select({title});
    // Damages the blank template while this object lives; it reports whether the damage took and
    // which names it touched.
    app_testing::DamagedTemplates damaged({int(TitlePageEdits::kBlankTemplateIndex)});
    ASSERT_TRUE(damaged.isValid());
    QString question;
    // YES to the usual question; the refusal comes only after that answer, in a second alert.
    answerNextAlert(QStringLiteral("YES"), &question);
    editor->itemControlView()->controlMenuBtn()->click();
    ASSERT_TRUE(runUntil([&] { return !question.isEmpty(); }));
    EXPECT_TRUE(question.startsWith("Do you want to add submenu for the DVD title ?"));
    QString seen;
    answerNextAlert(QStringLiteral("OK"), &seen, 20000, QStringLiteral("submenu-damaged-template"));
    ASSERT_TRUE(runUntil([&] { return !seen.isEmpty() && !visibleAlert(); }));
    EXPECT_TRUE(seen.startsWith(
        QStringLiteral("These menu templates could not be read:\n%1").arg(damaged.names().first())))
        << qPrintable(seen);
    // No sub-menu page was added.
    EXPECT_EQ(project->dvd()->menus().size(), 1);
}

TEST_F(MenuCanvasEdits, DeleteTakesTheSelectionButNeverButtonsAlone)
{
    const auto title = addSlot({300, 200, 200, 100}, listed);
    // The play button: shown while the disc shows it.
    const DVDMenuItemRef button = editor->menuItemButtonArray().value(0);
    ASSERT_TRUE(button);
    // A button alone: deleting is disabled, and calling delete anyway keeps it.
    select({button});
    EXPECT_FALSE(editor->deleteShapeSelectionEnable());
    editor->deleteShapeViewSelections();
    EXPECT_TRUE(page()->items().contains(button));

    // Mixed with a title, deleting is allowed, but only the title goes.
    select({button, title});
    EXPECT_TRUE(editor->deleteShapeSelectionEnable());
    editor->deleteShapeViewSelections();
    EXPECT_FALSE(page()->items().contains(title));
    EXPECT_TRUE(page()->items().contains(button));
    EXPECT_TRUE(editor->selectedItemArray().isEmpty());
    // The emptied selection also hides the bar.
    EXPECT_FALSE(editor->itemControlView()->isVisible());
}

TEST_F(MenuCanvasEdits, TheAspectSwitchMovesEveryPageAndRefitsTheCanvas)
{
    // Two slots side by side on the 16:9 page.
    const auto left = addSlot({76, 276, 240, 180});
    const auto right = addSlot({336, 276, 240, 180});
    select({left});
    // The page narrows by 854 - 640 = 214, and the items shift left by half of that, 107.
    switchAspect(0);
    EXPECT_EQ(canvas->menuBgRect(), QRectF(0, 0, 640, 480));
    // The 4:3 page's origin sits at canvas (117, 490).
    EXPECT_EQ(canvas->menuTransform().map(QPointF(0, 0)), QPointF(117, 490));
    EXPECT_TRUE(editor->selectedItemArray().isEmpty());
    // 76 - 107 = -31 is held at the left edge, 0, while 336 - 107 = 229.
    expectRect(left->frame(), {0, 276, 240, 180});
    expectRect(right->frame(), {229, 276, 240, 180});
    EXPECT_EQ(project->dvd()->aspectType(), 0);
    EXPECT_EQ(editor->lastTimeAspect(), 0);
    shot(*canvas, "aspect-4-3");
    switchAspect(1);
    // Going back shifts right by 107 again: 229 + 107 = 336.
    expectRect(right->frame(), {336, 276, 240, 180});
    EXPECT_EQ(canvas->menuBgRect(), QRectF(0, 0, 854, 480));
    project->setEdited(false);
    // Choosing the current aspect again leaves frames unchanged, yet still marks the project
    // edited.
    switchAspect(1);
    expectRect(right->frame(), {336, 276, 240, 180});
    EXPECT_TRUE(project->isEdited());
}

} // namespace
