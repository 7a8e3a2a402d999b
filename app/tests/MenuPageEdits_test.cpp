// The page-wide edits of the menu editor on a real project: deleting a selection (buttons stay,
// a title item's whole sub-menu goes), removing one item, deleting the sub-menu page shown, the
// aspect switch of every page and item, and the rules of the bar beside the selected item.

#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Document/MenuPageEdits.h"
#include "app/AppExtention/ItemControlRules.h"
#include "app/AppExtention/MenuTitleItems.h"
#include "support/AppFakes.h"

#include <gtest/gtest.h>

extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

using namespace app_testing;

const bool libraryEnvironment = installLibraryEnvironment();

void expectRect(const QRectF &actual, const QRectF &expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-3);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-3);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-3);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-3);
}

DVDTitleDataRef namedTitle(const QString &name)
{
    auto title = std::make_shared<DVDTitleData>();
    title->setName(name);
    return title;
}

// A project whose first page holds a button, a static text and two title items, each item with
// a style record, and a title in the list for each title item.
struct Fixture
{
    Fixture()
    {
        page = project.dvd()->menus().first();
        button = makeButton("next");
        text = makeStaticText();
        title1 = makeTitleSlot(QRectF(76, 276, 240, 180));
        title2 = makeTitleSlot(QRectF(336, 276, 240, 180));
        t1 = namedTitle("one");
        t2 = namedTitle("two");
        project.insertTitles(0, {t1, t2});
        title1->setJump(t1);
        title2->setJump(t2);
        project.setPageItems(page, page->items() + DVDMenuItemList{button, text, title1, title2});
        for (const auto &item : {button, text, title1, title2}) {
            TempEditDataList records;
            project.appendStyleRecord(
                MenuTitleItems::createTempEditDataWhenAddMenuItem(item, records));
        }
    }
    bool hasRecord(const DVDMenuItemRef &item) const
    {
        for (const auto &record : project.tempDataArray())
            if (record->currentMedia() == item)
                return true;
        return false;
    }
    // A sub-menu of two pages on item, and one more page hanging on a title of the first.
    QList<DVDMenuRef> addTwoPageSubMenu(const DVDMenuItemRef &item, const DVDTitleDataRef &t)
    {
        const auto sub1 = project.addSubMenuPage(item, t);
        const auto sub2 = project.addSubMenuPage(item, nullptr);
        EXPECT_TRUE(sub1 && sub2);
        const auto nestedParent = MenuTitleItems::currentPageTitles(*sub1).value(0);
        EXPECT_TRUE(nestedParent);
        const auto nested = project.addSubMenuPage(nestedParent, nullptr);
        return {sub1, sub2, nested};
    }

    EditingProject project;
    DVDMenuRef page;
    DVDMenuItemRef button, text, title1, title2;
    DVDTitleDataRef t1, t2;
};

TEST(MenuPageEdits, DeletingASelectionKeepsItsButtonsAndTakesTextRecords)
{
    using Pick = std::function<DVDMenuItemList(Fixture &)>;
    struct Row
    {
        const char *name;
        Pick selection;
        bool enabled;
        Pick removed;
    };
    const Pick none = [](Fixture &) { return DVDMenuItemList{}; };
    const Row rows[] = {
        {"buttons alone", [](Fixture &f) { return DVDMenuItemList{f.button}; }, false, none},
        {"a button and a title",
         [](Fixture &f) {
             return DVDMenuItemList{f.button, f.title1};
         },
         true,
         [](Fixture &f) { return DVDMenuItemList{f.title1}; }},
        {"a static text",
         [](Fixture &f) { return DVDMenuItemList{f.text}; },
         true,
         [](Fixture &f) { return DVDMenuItemList{f.text}; }},
        {"nothing", none, false, none},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        DVDMenuItemList expected = f.page->items();
        for (const auto &item : row.removed(f))
            expected.removeAll(item);
        const DVDMenuItemList selection = row.selection(f);
        EXPECT_EQ(MenuPageEdits::deleteShapeSelectionEnable(selection), row.enabled);
        MenuPageEdits::deleteShapeViewSelections(f.project, f.page, selection);
        EXPECT_EQ(f.page->items(), expected);
        // A deleted title no longer plays its title; its record stays until the project is saved.
        if (selection.contains(f.title1)) {
            EXPECT_EQ(f.title1->jump(), nullptr);
            EXPECT_TRUE(f.hasRecord(f.title1));
        }
        EXPECT_EQ(f.hasRecord(f.text), !selection.contains(f.text));
    }
}

TEST(MenuPageEdits, DeletingATitleItemTakesEveryPageOfItsSubMenu)
{
    // From the canvas and with its title from the list: no page of the sub-menu is left behind
    // with a parent on no page.
    for (const bool fromCanvas : {true, false}) {
        SCOPED_TRACE(fromCanvas ? "deleted on the canvas" : "removed with its title");
        Fixture f;
        const auto subPages = f.addTwoPageSubMenu(f.title1, f.t1);
        ASSERT_EQ(f.project.dvd()->menus().size(), 4);
        if (fromCanvas)
            MenuPageEdits::deleteShapeViewSelections(f.project, f.page, {f.title1});
        else
            MenuPageEdits::deleteDVDMenuItem(f.project, f.title1);
        EXPECT_EQ(f.project.dvd()->menus(), QList<DVDMenuRef>{f.page});
        EXPECT_FALSE(f.page->items().contains(f.title1));
        EXPECT_EQ(f.hasRecord(f.title1), fromCanvas);
        // The other title item and its title are untouched.
        EXPECT_EQ(f.title2->jump(), f.t2);
    }
}

TEST(MenuPageEdits, RemovingAnItemThatIsOnNoPageChangesNothing)
{
    Fixture f;
    const auto stray = makeTitleSlot();
    const qsizetype records = f.project.tempDataArray().size();
    const DVDMenuItemList items = f.page->items();
    MenuPageEdits::deleteDVDMenuItem(f.project, stray);
    MenuPageEdits::deleteDVDMenuItem(f.project, nullptr);
    EXPECT_EQ(f.page->items(), items);
    EXPECT_EQ(f.project.tempDataArray().size(), records);
}

TEST(MenuPageEdits, DeletingTheSubMenuPageShownGivesTheItemItsTitleBack)
{
    Fixture f;
    const auto sub = f.project.addSubMenuPage(f.title1, f.t1);
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->parent(), f.title1);
    EXPECT_EQ(MenuPageEdits::firstTitleOnPage(*sub), f.t1);
    f.project.updateDvdMenu();
    // With a sub-menu the item leads to its first page, not to a title.
    EXPECT_EQ(f.title1->jump(), sub);
    EXPECT_EQ(MenuPageEdits::titleOfItem(*f.title1), nullptr);

    EXPECT_EQ(MenuPageEdits::deleteCurrentSubMenu(f.project, sub), f.page);
    EXPECT_FALSE(f.project.dvd()->menus().contains(sub));
    EXPECT_EQ(f.title1->jump(), f.t1);
    f.project.updateDvdMenu();
    EXPECT_EQ(f.title1->jump(), f.t1);
    // A main page has no parent item to give a title back to.
    EXPECT_EQ(MenuPageEdits::deleteCurrentSubMenu(f.project, f.page), nullptr);
    EXPECT_TRUE(f.project.dvd()->menus().contains(f.page));
}

TEST(MenuPageEdits, ItemsKeepTheirDistanceFromThePageCentreWhenTheAspectChanges)
{
    struct Row
    {
        const char *name;
        qint64 from, to;
        QRectF frame, expected;
    };
    const Row rows[] = {
        {"16:9 to 4:3, left column", 1, 0, {76, 276, 240, 180}, {0, 276, 240, 180}},
        {"16:9 to 4:3, right column", 1, 0, {336, 276, 240, 180}, {229, 276, 240, 180}},
        {"16:9 to 4:3, at the right edge", 1, 0, {614, 0, 240, 180}, {400, 0, 240, 180}},
        {"4:3 to 16:9", 0, 1, {229, 276, 240, 180}, {336, 276, 240, 180}},
        {"4:3 to 16:9, left column", 0, 1, {20, 76, 240, 180}, {127, 76, 240, 180}},
        {"the same aspect", 1, 1, {76, 276, 240, 180}, {76, 276, 240, 180}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        expectRect(MenuPageEdits::frameForAspectChange(row.frame, row.from, row.to), row.expected);
    }
}

TEST(MenuPageEdits, AnAspectRoundTripLeavesExactPageSizesWithoutDrift)
{
    Fixture f;
    const auto sub = f.project.addSubMenuPage(f.title2, f.t2);
    ASSERT_TRUE(sub);
    int settings = 0;
    QObject::connect(&f.project, &EditingProject::settingsChanged, [&] { ++settings; });
    f.project.setEdited(false);

    f.project.changeAspect(1, 0);
    EXPECT_EQ(f.project.dvd()->aspectType(), 0);
    for (const auto &page : f.project.dvd()->menus()) {
        EXPECT_EQ(page->menuSize(), QSizeF(640, 480));
        EXPECT_EQ(page->aspectType(), 0);
    }
    expectRect(f.title1->frame(), {0, 276, 240, 180});
    expectRect(f.title2->frame(), {229, 276, 240, 180});
    EXPECT_TRUE(f.project.isEdited());

    f.project.changeAspect(0, 1);
    for (const auto &page : f.project.dvd()->menus())
        EXPECT_EQ(page->menuSize(), QSizeF(854, 480));
    expectRect(f.title2->frame(), {336, 276, 240, 180});
    // The clamp moved the left one; it comes back 107 from the edge, not to 76.
    expectRect(f.title1->frame(), {107, 276, 240, 180});

    // The same aspect again: nothing moves, yet the pages are rebuilt and the project edited.
    f.project.setEdited(false);
    int rebuilds = 0;
    QObject::connect(&f.project, &EditingProject::pagesRebuilt, [&rebuilds] { ++rebuilds; });
    f.project.changeAspect(1, 1);
    expectRect(f.title2->frame(), {336, 276, 240, 180});
    EXPECT_EQ(f.project.dvd()->menus().first()->menuSize(), QSizeF(854, 480));
    EXPECT_EQ(rebuilds, 1);
    EXPECT_TRUE(f.project.isEdited());
    EXPECT_EQ(settings, 3);
}

TEST(ItemControlRules, TheBarGoesBelowAboveOrClampedBesideTheItem)
{
    const QRectF page(0, 0, 854, 480);
    struct Row
    {
        const char *name;
        QRectF item;
        bool subMenu;
        QRectF bar;
    };
    const Row rows[] = {
        {"a title, below", {300, 200, 200, 100}, true, {268, 155, 264, 40}},
        {"a button, below and narrow", {300, 200, 200, 100}, false, {338, 155, 124, 40}},
        {"near the bottom, above", {300, 10, 200, 100}, true, {268, 115, 264, 40}},
        {"too tall for either, below and clamped", {300, 20, 200, 440}, true, {268, 0, 264, 40}},
        // Up to 200 points beside the page count as fitting; the clamp then decides.
        {"200 past the right edge, below", {822, 200, 200, 100}, true, {590, 155, 264, 40}},
        {"near the bottom, 200 past the left edge: above",
         {-168, 10, 200, 100},
         true,
         {0, 115, 264, 40}},
        {"near the bottom, 201 past the left edge: neither fits, below",
         {-169, 10, 200, 100},
         true,
         {0, 0, 264, 40}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        expectRect(ItemControlRules::itemControlViewFrame(row.item, page, row.subMenu), row.bar);
    }
}

TEST(ItemControlRules, ButtonTitlesAndTheSubMenuButtonFollowTheItemAndPage)
{
    const auto title = makeTitleSlot();
    const auto text = makeStaticText();
    const auto button = makeButton("next");
    EXPECT_EQ(ItemControlRules::controlEditTitle(title.get()), "Edit Frame");
    EXPECT_EQ(ItemControlRules::controlEditTitle(text.get()), "Edit Text");
    EXPECT_EQ(ItemControlRules::controlEditTitle(button.get()), "Edit Button");
    EXPECT_EQ(ItemControlRules::controlEditTitle(nullptr), "Edit");
    EXPECT_EQ(ItemControlRules::controlAddSubMenuTitle(true, true), "Delete Submenu");
    EXPECT_EQ(ItemControlRules::controlAddSubMenuTitle(false, true), "Edit Submenu");
    EXPECT_EQ(ItemControlRules::controlAddSubMenuTitle(false, false), "Create Submenu");
    EXPECT_TRUE(ItemControlRules::controlAddSubMenuEnable(title.get(), true));
    EXPECT_FALSE(ItemControlRules::controlAddSubMenuEnable(title.get(), false));
    EXPECT_FALSE(ItemControlRules::controlAddSubMenuEnable(button.get(), true));
    EXPECT_FALSE(ItemControlRules::controlAddSubMenuEnable(text.get(), true));
    EXPECT_FALSE(ItemControlRules::controlAddSubMenuEnable(nullptr, true));
    // 50 to the right of the item, never past the screen's right edge.
    EXPECT_DOUBLE_EQ(ItemControlRules::dialogX(400, 1920, 500), 450);
    EXPECT_DOUBLE_EQ(ItemControlRules::dialogX(1700, 1920, 500), 1420);
}

TEST(ItemControlRules, ADialogOpensBesideItsItemUnlessItsOwnWidthWouldRunOffTheScreen)
{
    struct Row
    {
        const char *name;
        double itemRight;
        double dialogWidth;
        double x;
    };
    // An 800-wide screen, as the offscreen test screen and a small laptop have.
    const Row rows[] = {
        {"narrow dialog, room beside the item", 400, 300, 450},
        {"narrow dialog just fits", 450, 300, 500},
        {"narrow dialog near the right edge", 600, 300, 500},
        {"narrow dialog, item at the edge", 790, 300, 500},
        {"wide dialog, room beside the item", 40, 700, 90},
        {"wide dialog near the right edge", 600, 700, 100},
        {"wide dialog, item in the middle", 400, 700, 100},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const double x = ItemControlRules::dialogX(row.itemRight, 800, row.dialogWidth);
        EXPECT_DOUBLE_EQ(x, row.x);
        EXPECT_LE(x + row.dialogWidth, 800);
    }
}

} // namespace
