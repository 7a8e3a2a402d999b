// The menu editor: the item lists it reads from its page, the selection, paging back through main
// and sub-menu pages, the flags it loads from the disc, and its place in the main window (the page
// still, the project swap-in, the registry and the tip popover).

#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/model/DVDMenu.h"
#include "app/AppExtention/DVDMenuItemExtention.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/Controller/MainWindowController.h"
#include "app/Controller/MenuEditViewController.h"
#include "app/Controller/TipViewController.h"
#include "app/View/MainView/CustomCapacityView.h"
#include "app/View/MainView/MainWindowView.h"
#include "app/View/MenuEditView/CanvasBgView.h"
#include "app/View/MenuEditView/MenuCanvasHost.h"
#include "app/View/MenuEditView/NoMenuView.h"
#include "app/View/MenuEditView/ShapeView.h"
#include "support/AppFakes.h"
#include "support/ShellTesting.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QMainWindow>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace shell_testing;

namespace {

// The project the editor reads: a disc, its settings and style records.
class Project : public MainWindowControllerInterface
{
public:
    // The overrides hand out the fields below on every call, so a test changes what the editor
    // reads by setting the disc, the settings or the records here, with no call on the editor.
    std::shared_ptr<DVDLibrary> dvd() const override { return disc; }
    QList<std::shared_ptr<TempEditData>> tempDataArray() const override { return records; }
    std::shared_ptr<TempDvdData> tempDvdData() const override { return settings; }
    QString pathForResourcePath(const QString &) const override { return {}; }
    MenuEditControllerInterface *menuEditController() const override { return nullptr; }
    void changeCapacityValue() override {}
    // Null unless a test points it at a project; the selection test sets it to a local and clears
    // it again before that local is destroyed.
    EditingProject *project() const override { return editing; }

    // Each test gets its own empty disc and settings, so the menus, aspect and flags a test sets
    // never reach another test.
    std::shared_ptr<DVDLibrary> disc = std::make_shared<DVDLibrary>();
    std::shared_ptr<TempDvdData> settings = std::make_shared<TempDvdData>();
    TempEditDataList records;
    // The project that writes the records, where a test gives one.
    EditingProject *editing = nullptr;
};

// Builds a 640×480 page holding the given items in the given order; with no items it is an empty
// page.
std::shared_ptr<DVDMenu> makePage(const DVDMenuItemList &items = {})
{
    auto page = std::make_shared<DVDMenu>();
    page->setMenuSize(QSizeF(640, 480));
    page->setItems(items);
    return page;
}

// The copy comes back as the base type; the cast gives the page type, or null if the copy is not a
// page.
std::shared_ptr<DVDMenu> copyPage(const DVDMenu &page)
{
    return std::dynamic_pointer_cast<DVDMenu>(page.copy());
}

class MenuEditor : public ::testing::Test
{
protected:
    // The application comes first: the editor checks that it is made on the main thread.
    QApplication &app = application();
    // Declared before the editor, so the project exists when the editor is built from it.
    Project project;
    MenuEditViewController editor{project};
};

// One page holding every kind of item, in a mixed order.
struct MixedPage
{
    // Seven items in the order play, title, text, next, text title, previous, decoration. Only the
    // previous button gets a jump, to the empty page other, so the next and play buttons stay
    // without one. The text title is a title slot given a text source and the text flag.
    MixedPage()
    {
        text = app_testing::makeStaticText();
        title = app_testing::makeTitleSlot();
        textTitle = app_testing::makeTitleSlot(QRectF(300, 300, 160, 120));
        textTitle->setTextSource(std::make_shared<app_testing::FakeText>());
        textTitle->setIs_text_item(true);
        decoration = app_testing::makeDecoration();
        play = app_testing::makeButton("play");
        nextWithoutJump = app_testing::makeButton("next");
        previousWithJump = app_testing::makeButton("pre");
        page = makePage(
            {play, title, text, nextWithoutJump, textTitle, previousWithJump, decoration});
        other = makePage();
        // The jump is set after other is built, since it needs the page to point at.
        previousWithJump->setJump(other);
    }
    DVDMenuItemRef text, title, textTitle, decoration, play, nextWithoutJump, previousWithJump;
    std::shared_ptr<DVDMenu> page, other;
};

// Every list the editor derives from a page is empty for an empty page, and a controller never
// given a page has none and lists nothing.
TEST_F(MenuEditor, APageWithoutItemsGivesFiveEmptyLists)
{
    const auto page = makePage();
    project.disc->setMenus({page});
    editor.updateMenuPage(page);
    EXPECT_TRUE(editor.textItemArray().isEmpty());
    EXPECT_TRUE(editor.menuItemArray().isEmpty());
    EXPECT_TRUE(editor.menuItemButtonArray().isEmpty());
    EXPECT_TRUE(editor.sourceArray().isEmpty());
    EXPECT_TRUE(editor.sourceArrayForDraw().isEmpty());
    // Before any page, too.
    MenuEditViewController fresh(project);
    // A controller made on the same project starts with no page even though the fixture's editor
    // already has one.
    EXPECT_EQ(fresh.menuPage(), nullptr);
    EXPECT_TRUE(fresh.sourceArray().isEmpty());
}

// Checks which list each kind of item lands in and in what order, and that the button list follows
// the disc's play-button setting.
TEST_F(MenuEditor, ItemListsFollowTheKindsAndThePlayButtonSetting)
{
    MixedPage mixed;
    project.disc->setMenus({mixed.page, mixed.other});
    editor.updateMenuPage(mixed.page);
    // The page list is the disc's own menus: the page and its jump target.
    EXPECT_EQ(editor.dvdMenuArray(), project.disc->menus());

    struct Row
    {
        const char *name;
        bool showPlay;
        DVDMenuItemList buttons;
    };
    // A button without a jump is shown only when it is the play button, and then only while the
    // disc shows it: the next button without a target is never listed.
    const QList<Row> rows = {
        {"play button shown", true, {mixed.play, mixed.previousWithJump}},
        {"play button hidden", false, {mixed.previousWithJump}},
    };
    // The page is set once, before the loop; only the setting changes between rows, so the lists
    // must read the setting each time they are asked for rather than when the page was set.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        project.settings->setDvdShowPlayButton(row.showPlay);
        const DVDMenuItemList texts = {mixed.text};
        // A text title belongs with the titles, not with the static texts.
        const DVDMenuItemList titles = {mixed.title, mixed.textTitle, mixed.decoration};
        // Within each list the page order is kept: the title sits 2nd on the page, the text title
        // 5th and the decoration 7th, so the title list is title, text title, decoration. With the
        // play button shown, sourceArray is text, title, text title, decoration, play, previous.
        EXPECT_EQ(editor.textItemArray(), texts);
        EXPECT_EQ(editor.menuItemArray(), titles);
        EXPECT_EQ(editor.menuItemButtonArray(), row.buttons);
        // Hit-tested: texts before titles; painted: titles under texts; buttons always on top.
        EXPECT_EQ(editor.sourceArray(), texts + titles + row.buttons);
        EXPECT_EQ(editor.sourceArrayForDraw(), titles + texts + row.buttons);
    }
}

// Links between text objects and their items are cleared first, so any link seen afterwards was
// made by the list call.
TEST_F(MenuEditor, TextObjectsAreToldTheirItemWhenListed)
{
    MixedPage mixed;
    project.disc->setMenus({mixed.page});
    editor.updateMenuPage(mixed.page);
    mixed.text->textResource()->setMenuItem(nullptr);
    mixed.textTitle->textResource()->setMenuItem(nullptr);
    // Listing the static texts links only the static text; the text title's link stays null until
    // the title list is built.
    editor.textItemArray();
    EXPECT_EQ(mixed.text->textResource()->menuItem(), mixed.text);
    EXPECT_EQ(mixed.textTitle->textResource()->menuItem(), nullptr);
    editor.menuItemArray();
    EXPECT_EQ(mixed.textTitle->textResource()->menuItem(), mixed.textTitle);
}

// Sets up a style record whose current media is the title, and a project that writes it, so
// selecting that title can update the record.
TEST_F(MenuEditor, OnlyASingleSelectedItemIsTheCurrentItemAndAPageChangeClearsIt)
{
    MixedPage mixed;
    project.disc->setMenus({mixed.page, mixed.other});
    editor.updateMenuPage(mixed.page);
    auto record = std::make_shared<TempEditData>();
    record->setCurrentMedia(mixed.title);
    project.records = {record};
    // The style record is written by the project, as in the window.
    EditingProject editing;
    // The editing project gets the same disc, records and settings the editor reads, so the record
    // it writes is the one checked below.
    editing.setContents({project.disc, project.records, project.settings});
    project.editing = &editing;

    // Two selected items give no current item and do not count as one selected item.
    editor.setSelectedItemArray({mixed.title, mixed.text});
    EXPECT_EQ(editor.currentItem(), nullptr);
    EXPECT_FALSE(editor.hasSelectedOneItem());

    // The frame is set before the single selection, so the record holds the frame the title had
    // when it was selected.
    mixed.title->setFrame(QRectF(10, 20, 200, 150));
    editor.setSelectedItemArray({mixed.title});
    EXPECT_EQ(editor.currentItem(), mixed.title);
    EXPECT_TRUE(editor.hasSelectedOneItem());
    // The selected frame title's style record remembers where it now lies.
    EXPECT_EQ(record->titleOldFrame(), QRectF(10, 20, 200, 150));

    // Moving to another page empties the selection and drops the current item.
    editor.updateMenuPage(mixed.other);
    EXPECT_TRUE(editor.selectedItemArray().isEmpty());
    EXPECT_EQ(editor.currentItem(), nullptr);
    // Cleared here, while the local project still exists.
    project.editing = nullptr;
}

// Two main pages; a title item on the first has two sub-menu pages.
struct PagedDisc
{
    // The sub-menu pages have the title on the first main page as their parent; pages with no
    // parent are the main pages.
    PagedDisc()
    {
        parentTitle = app_testing::makeTitleSlot();
        main1 = makePage({parentTitle});
        main2 = makePage();
        sub1 = makePage();
        sub2 = makePage();
        sub1->setParent(parentTitle);
        sub2->setParent(parentTitle);
    }
    DVDMenuItemRef parentTitle;
    std::shared_ptr<DVDMenu> main1, main2, sub1, sub2;
};

// The disc lists the pages interleaved (main, sub, main, sub), so the editor's main and sub-menu
// lists must be built by parent, not by position.
TEST_F(MenuEditor, PagingGoesBackThroughMainPagesAndFromSubMenusToTheirTitlesPage)
{
    PagedDisc paged;
    project.disc->setMenus({paged.main1, paged.sub1, paged.main2, paged.sub2});
    const QList<std::shared_ptr<DVDMenu>> mains = {paged.main1, paged.main2};
    // The sub-menu list for either sub page starts with the page holding their title, followed by
    // the sub pages in disc order.
    const QList<std::shared_ptr<DVDMenu>> subs = {paged.main1, paged.sub1, paged.sub2};

    struct Row
    {
        const char *name;
        std::shared_ptr<DVDMenu> page;
        bool main;
        bool hasLast;
        const char *image;
        std::shared_ptr<DVDMenu> back;
    };
    const QList<Row> rows = {
        {"first main page", paged.main1, true, false, "Previous 2", paged.main1},
        {"second main page", paged.main2, true, true, "Previous", paged.main1},
        {"first sub-menu page", paged.sub1, false, true, "Previous", paged.main1},
        {"second sub-menu page", paged.sub2, false, true, "Previous", paged.sub1},
    };
    // Traced: on the first main page nothing lies back, so the image is the disabled one and going
    // back stays put. The second main page goes back to the first. The first sub page goes back to
    // the page holding its title. The second sub page goes back to the first sub page.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        editor.updateMenuPage(row.page);
        EXPECT_EQ(editor.isCurrentMenuPageMainMenu(), row.main);
        EXPECT_EQ(editor.mainMenusArray(), mains);
        EXPECT_EQ(editor.subMenusArray(), row.main ? QList<std::shared_ptr<DVDMenu>>() : subs);
        EXPECT_EQ(editor.hasLastMenu(), row.hasLast);
        EXPECT_EQ(editor.previousMenuImageName(), row.image);
        // Runs after the checks, so a row whose back page equals its own page shows that going
        // back from the start leaves the page unchanged.
        editor.previousPageAction();
        EXPECT_EQ(editor.menuPage(), row.back);
    }
}

// With no menus the image is the disabled one even though an earlier page exists.
TEST_F(MenuEditor, InNoMenuModeThePreviousImageIsAlwaysTheDisabledOne)
{
    PagedDisc paged;
    project.disc->setMenus({paged.main1, paged.main2});
    editor.updateMenuPage(paged.main2);
    editor.setNoMenu(true);
    EXPECT_TRUE(editor.hasLastMenu());
    EXPECT_EQ(editor.previousMenuImageName(), "Previous 2");

    // Images are loaded from the build's resources folder, and the folder is cleared at the end so
    // no later test loads from it.
    ApplicationImage::setResourcesFolder(QStringLiteral(DW_BINARY_DIR "/resources"));
    EXPECT_EQ(editor.previousMenuImage(), ApplicationImage::imageNamed("Previous 2"));
    editor.setNoMenu(false);
    EXPECT_EQ(editor.previousMenuImage(), ApplicationImage::imageNamed("Previous"));
    // A loaded, non-null image shows the two comparisons above did not pass merely because both
    // images were missing.
    EXPECT_FALSE(editor.previousMenuImage().isNull());
    ApplicationImage::setResourcesFolder(QString());
}

// The title is taken off its page, so the sub pages have no page to go back to and only each other
// count as their group.
TEST_F(MenuEditor, ASubMenuWhoseTitleLeftEveryPageGoesBackOnlyAmongItsSiblings)
{
    PagedDisc paged;
    paged.main1->setItems({});
    project.disc->setMenus({paged.main1, paged.sub1, paged.sub2});
    editor.updateMenuPage(paged.sub1);
    const QList<std::shared_ptr<DVDMenu>> siblings = {paged.sub1, paged.sub2};
    EXPECT_EQ(editor.subMenusArray(), siblings);
    // The first sibling has nothing before it, so going back leaves the editor on it.
    EXPECT_FALSE(editor.hasLastMenu());
    editor.previousPageAction();
    EXPECT_EQ(editor.menuPage(), paged.sub1);
}

// The editor draws into a real canvas inside a shown window, so paints can be counted.
TEST_F(MenuEditor, ShowingAPageAnnouncesThePagingStateAndRedrawsOnce)
{
    PagedDisc paged;
    project.disc->setMenus({paged.main1, paged.main2});
    // The canvas in a window of its own, as the main window holds it.
    QWidget window;
    auto *canvas = new CanvasBgView(&window);
    canvas->resize(canvas->sizeHint());
    window.resize(canvas->size());
    // Attached before the paint counter, so painting caused by attaching happens before counting
    // starts.
    editor.setCanvasView(canvas);
    window.show();
    PaintCounter paints(*canvas);
    // Counting starts only after pending paints have settled, so the one paint counted comes from
    // the page change.
    paints.settle();
    // The count is read before the change; one page change adds exactly one announcement.
    const int announced = editor.pagingStateChanges();
    editor.updateMenuPage(paged.main2);
    EXPECT_EQ(editor.pagingStateChanges(), announced + 1);
    EXPECT_EQ(paints.paintsAskedFor(), 1);
    // The editor lets go of the canvas before it is deleted, so it holds no pointer to a dead
    // widget.
    editor.setCanvasView(nullptr);
    delete canvas;
}

// Each row changes the aspect from the row before, so a passing row shows the value was read
// again, not left from the last call.
TEST_F(MenuEditor, InitMenuEditItemsLoadsTheAspectAndTheNoMenuFlagFromTheDisc)
{
    struct Row
    {
        const char *name;
        qint64 aspect;
        bool noMenu;
    };
    for (const Row &row : QList<Row>{{"4:3 with menus", 0, false},
                                     {"16:9 without menus", 1, true},
                                     {"4:3 without menus", 0, true},
                                     {"16:9 with menus", 1, false}}) {
        SCOPED_TRACE(row.name);
        project.disc->setAspectType(row.aspect);
        project.disc->setNoMenu(row.noMenu);
        editor.initMenuEditItems();
        // The aspect index and the remembered last aspect both take the disc's aspect value; the
        // no-menu flag also decides whether the cover is shown.
        EXPECT_EQ(editor.aspectIndex(), row.aspect);
        EXPECT_EQ(editor.lastTimeAspect(), row.aspect);
        EXPECT_EQ(editor.noMenu(), row.noMenu);
        EXPECT_EQ(editor.isNoMenuViewShown(), row.noMenu);
    }
}

// The shown page can drop out of the disc, and drawing must then move to a page the disc still
// holds.
TEST_F(MenuEditor, APageThatLeftTheDiscIsNeverPaintedAgain)
{
    PagedDisc paged;
    project.disc->setMenus({paged.main1, paged.main2});
    editor.updateMenuPage(paged.main2);
    // The pages were rebuilt without it: the editor moves to the disc's first page.
    project.disc->setMenus({paged.main1});
    editor.displayCanvasView();
    EXPECT_EQ(editor.menuPage(), paged.main1);
    // ... or to the disc's current page, when the disc names one it holds.
    project.disc->setMenus({paged.main1, paged.main2});
    project.disc->setCurrentMenu(paged.main2);
    // The page set here is not one the disc lists, so drawing replaces it with the disc's current
    // page, which the disc does hold.
    editor.updateMenuPage(paged.sub1);
    editor.displayCanvasView();
    EXPECT_EQ(editor.menuPage(), paged.main2);
}

// --- In the main window ---------------------------------------------------------------------------

class MenuEditorInWindow : public ::testing::Test
{
protected:
    // A real main window controller with a new project, registered with the global registry before
    // anything asks it for controllers; the editor is taken from it.
    void SetUp() override
    {
        application();
        controller = std::make_shared<MainWindowController>();
        ControllerFunction::setMainWndController(controller);
        controller->newDocumentProject();
        controller->window()->show();
        editor = controller->menuEditController();
        ASSERT_NE(editor, nullptr);
    }
    // The registry is cleared before the controller is released, so it never names a destroyed
    // controller.
    void TearDown() override
    {
        ControllerFunction::setMainWndController(nullptr);
        controller.reset();
    }

    std::shared_ptr<MainWindowController> controller;
    // Owned by the controller; it must not be used after the controller is reset.
    MenuEditViewController *editor = nullptr;
};

// A new project shows its first page on the canvas, in aspect 1, with nothing to go back to.
TEST_F(MenuEditorInWindow, TheEditorPaintsItsPageIntoTheStill)
{
    EXPECT_EQ(ControllerFunction::menuEditController(), editor);
    EXPECT_EQ(editor->canvasView(), controller->canvasBgView());
    const auto page = controller->dvd()->menus().first();
    EXPECT_EQ(editor->menuPage(), page);
    EXPECT_EQ(editor->aspectIndex(), 1);
    EXPECT_FALSE(editor->hasLastMenu());
    EXPECT_EQ(editor->previousMenuImageName(), "Previous 2");
    // The new page's buttons: those with a jump and the shown play button, none without.
    for (const DVDMenuItemRef &button : editor->menuItemButtonArray())
        EXPECT_TRUE(button->jump() || button->buttonResource()->name().endsWith("-play"));
    // The canvas host draws the same page the editor holds.
    EXPECT_EQ(controller->canvasBgView()->host()->canvasPage(), page);
    // Saves a picture of the window for a person to look at.
    saveGrab(*controller->window(), "main-window-menu-editor");

    // Every element dialog comes with the editor, and the registry answers it.
    EXPECT_NE(ControllerFunction::buttonEditController(), nullptr);
    // Each element dialog the registry returns is the editor's own.
    EXPECT_EQ(ControllerFunction::buttonEditController(), editor->buttonEditController());
    EXPECT_NE(ControllerFunction::titleTextEditController(), nullptr);
    EXPECT_EQ(ControllerFunction::titleTextEditController(), editor->titleTextEditController());
    EXPECT_EQ(ControllerFunction::musiEditController(), editor->musicEditController());
    EXPECT_NE(ControllerFunction::musiEditController(), nullptr);
    EXPECT_EQ(ControllerFunction::pictureEditController(), editor->pictureEditController());
    EXPECT_NE(ControllerFunction::pictureEditController(), nullptr);
    EXPECT_EQ(ControllerFunction::settingController(), editor->settingController());
    EXPECT_NE(ControllerFunction::settingController(), nullptr);
    EXPECT_NE(editor->warningVideoController(), nullptr);
    EXPECT_EQ(ControllerFunction::sourceController(), controller->sourceController());
}

// A second page copied from the first gives the disc two main pages, so going back becomes
// possible.
TEST_F(MenuEditorInWindow, ThePageRefreshShowsThePageItIsGiven)
{
    const auto first = controller->dvd()->menus().first();
    const auto second = copyPage(*first);
    controller->dvd()->setMenus({first, second});
    controller->updateDVDMenuInEdit(second);
    EXPECT_EQ(editor->menuPage(), second);
    EXPECT_TRUE(editor->hasLastMenu());
    EXPECT_EQ(controller->canvasBgView()->host()->canvasPage(), second);
    // A later refresh stays on the page the editor shows.
    controller->updateDVDEditInterface();
    EXPECT_EQ(editor->menuPage(), second);
    editor->previousPageAction();
    EXPECT_EQ(editor->menuPage(), first);
}

// Opening a project reloads the aspect and no-menu flag from its disc and moves the editor to that
// disc's first page.
TEST_F(MenuEditorInWindow, OpeningAProjectLoadsTheEditorsFlagsAndShowsItsFirstPage)
{
    const auto page = copyPage(*controller->dvd()->menus().first());
    auto opened = std::make_shared<DVDLibrary>();
    opened->setAspectType(0);
    opened->setNoMenu(true);
    opened->setMenus({page});
    controller->setProject(opened, {}, std::make_shared<TempDvdData>());
    EXPECT_EQ(editor->aspectIndex(), 0);
    EXPECT_EQ(editor->lastTimeAspect(), 0);
    EXPECT_TRUE(editor->noMenu());
    EXPECT_TRUE(editor->isNoMenuViewShown());
    EXPECT_EQ(editor->menuPage(), page);
    // The cover hides the canvas.
    EXPECT_FALSE(controller->view()->noMenuView()->isHidden());
    saveGrab(*controller->window(), "main-window-no-menu");

    // The second disc never sets no-menu, so its default is taken; the checks below expect that
    // default to be off.
    opened = std::make_shared<DVDLibrary>();
    opened->setAspectType(1);
    opened->setMenus({copyPage(*page)});
    controller->setProject(opened, {}, std::make_shared<TempDvdData>());
    EXPECT_FALSE(editor->isNoMenuViewShown());
    EXPECT_EQ(editor->menuPage(), opened->menus().first());
    EXPECT_TRUE(controller->view()->noMenuView()->isHidden());
}

// Package path set and edited flag cleared, so the box's change must mark the project edited
// again.
TEST_F(MenuEditorInWindow, TheNoMenuBoxCoversTheCanvasAndTheListTakesTheKeyboard)
{
    // A saved project, so that a change counts as an edit.
    controller->project()->setPackagePath(QDir::temp().filePath("no-menu-box.discwright"));
    controller->project()->setEdited(false);
    // The capacity estimate is read while the pages still count, for comparison afterwards.
    const float gaugeWithMenus = controller->capacityView()->capacityValue();
    // A press on the canvas takes the keyboard from the list.
    QTest::mouseClick(editor->shapeView(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(editor->firstResponderInSource());
    QCheckBox *box = controller->view()->noMenuCheckBox();
    box->click();
    // The gauge follows at the end of the turn.
    finishTurn();
    EXPECT_TRUE(controller->dvd()->noMenu());
    EXPECT_TRUE(editor->isNoMenuViewShown());
    EXPECT_FALSE(controller->view()->noMenuView()->isHidden());
    EXPECT_TRUE(editor->firstResponderInSource()) << "Delete acts on the list";
    // With no menus the previous-page button is disabled.
    EXPECT_FALSE(controller->view()->previousPageButton()->isEnabled());
    EXPECT_TRUE(controller->project()->isEdited());
    EXPECT_LT(controller->capacityView()->capacityValue(), gaugeWithMenus)
        << "the pages leave the estimate";
    saveGrab(*controller->window(), "main-window-no-menu-box");
    // A second click turns menus back on and hides the cover again.
    box->click();
    EXPECT_FALSE(controller->dvd()->noMenu());
    EXPECT_TRUE(controller->view()->noMenuView()->isHidden());
}

// The project gets a saved path with its edited flag cleared, so hiding the play button must mark
// it edited again.
TEST_F(MenuEditorInWindow, HidingThePlayButtonDisablesItOnEveryPageAndDropsItFromTheSelection)
{
    controller->project()->setPackagePath(QDir::temp().filePath("play-button.discwright"));
    controller->project()->setEdited(false);
    const auto first = controller->dvd()->menus().first();
    const auto second = copyPage(*first);
    controller->dvd()->setMenus({first, second});
    controller->updateDVDMenuInEdit(first);
    // Scans both pages directly, not the editor's lists, since the editor drops a hidden play
    // button from its button list.
    const auto playButtons = [&] {
        DVDMenuItemList found;
        for (const auto &page : {first, second})
            for (const DVDMenuItemRef &item : page->items())
                if (item && item->isButtonItem() && DVDMenuItemExtention::isPlayButtonItem(*item))
                    found << item;
        return found;
    };
    // The second page is a copy of the first, so each holds one play button.
    ASSERT_EQ(playButtons().size(), 2) << "one on each page";
    const DVDMenuItemRef play = playButtons().first();
    ASSERT_TRUE(editor->menuItemButtonArray().contains(play));
    const DVDMenuItemRef other = app_testing::makeStaticText();
    // A static text added through the project is listed by the editor; it later serves as a
    // selection holding no play button.
    controller->project()->setPageItems(first, first->items() << other);
    ASSERT_TRUE(editor->textItemArray().contains(other));
    editor->shapeView()->setSelectedItemArray({play});
    // The play button is both selected and current, so the clearing of both can be checked.
    editor->updateCurrentItem(play);

    // Hiding turns the setting off, clears a selection containing a play button, drops the current
    // item and disables the play button on every page.
    editor->b_showPlayBtnOnMenu(false);
    EXPECT_FALSE(controller->tempDvdData()->dvdShowPlayButton());
    EXPECT_TRUE(editor->shapeView()->selectedItemArray().isEmpty());
    EXPECT_EQ(editor->currentItem(), nullptr);
    for (const DVDMenuItemRef &button : playButtons())
        EXPECT_TRUE(button->disabled());
    EXPECT_FALSE(editor->menuItemButtonArray().contains(play));
    EXPECT_TRUE(controller->project()->isEdited());

    // Shown again: enabled on every page; a selection without a play button is left alone.
    editor->shapeView()->setSelectedItemArray({other});
    editor->b_showPlayBtnOnMenu(true);
    for (const DVDMenuItemRef &button : playButtons())
        EXPECT_FALSE(button->disabled());
    EXPECT_TRUE(editor->menuItemButtonArray().contains(play));
    EXPECT_EQ(editor->shapeView()->selectedItemArray(), DVDMenuItemList{other});
    // Hiding with a selection that holds no play button keeps it.
    editor->b_showPlayBtnOnMenu(false);
    EXPECT_EQ(editor->shapeView()->selectedItemArray(), DVDMenuItemList{other});
}

// With two pages, both the back command and the previous-page button start enabled; going back to
// the first page disables both.
TEST_F(MenuEditorInWindow, ThePreviousPageButtonAndCommandGoBack)
{
    const auto first = controller->dvd()->menus().first();
    const auto second = copyPage(*first);
    controller->dvd()->setMenus({first, second});
    controller->updateDVDMenuInEdit(second);
    // The command is looked up by its action name; the test stops if it is missing.
    QAction *back = controller->menuAction("backToMainMenuAction:");
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEnabled());
    EXPECT_TRUE(controller->view()->previousPageButton()->isEnabled());
    back->trigger();
    EXPECT_EQ(editor->menuPage(), first);
    EXPECT_FALSE(back->isEnabled());
    EXPECT_FALSE(controller->view()->previousPageButton()->isEnabled());
}

// The tip controller's view is named after its nib name, and the popover starts hidden.
TEST_F(MenuEditorInWindow, TheTipButtonShowsTheTipViewInThePopover)
{
    TipViewController *tip = controller->tipController();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(TipViewController::nibName(), "TipViewController");
    EXPECT_EQ(tip->view()->objectName(), "TipViewController");
    EXPECT_FALSE(controller->tipPopover()->isVisible());
    QTest::mouseClick(controller->tipButton(), Qt::LeftButton);
    // Waits for the popover to show rather than checking right after the click.
    ASSERT_TRUE(runUntil([&] { return controller->tipPopover()->isVisible(); }));
    EXPECT_TRUE(controller->tipPopover()->isAncestorOf(tip->view()));
    EXPECT_TRUE(tip->view()->isVisible());
    saveGrab(*controller->tipPopover(), "main-window-tip");
    // Hidden at the end, so the popover is not left showing.
    controller->tipPopover()->hide();
}

} // namespace
