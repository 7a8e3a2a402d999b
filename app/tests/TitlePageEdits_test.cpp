// The edits that touch titles and pages at once: the blank page from the template, sub-menu pages,
// new titles from the pieces of a cut clip, and the picture time of title items.

#include "Platterkit/templates/DVDLibraryResource.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/DVDMenuExtention.h"
#include "app/AppExtention/DVDMenuItemExtention.h"
#include "app/AppExtention/Document/NewProjectBuilder.h"
#include "app/AppExtention/MenuTitleItems.h"
#include "app/AppExtention/TitlePageEdits.h"
#include "support/AppFakes.h"
#include "support/ClipFixtures.h"
#include "support/DamagedTemplates.h"

#include <gtest/gtest.h>

// Returns one LeakSanitizer suppression per line; this one ignores leaks reported from inside
// libfontconfig.so.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

using namespace app_testing;
namespace edits = TitlePageEdits;

// A namespace-scope const, so the library environment is installed during static initialisation,
// before any test runs; the value itself is never read.
const bool libraryEnvironment = installLibraryEnvironment();

// Builds a title holding one 2-second red clip. The clip's superData link back to the title is set
// by hand, because later checks compare a clip's superData with the title it belongs to.
DVDTitleDataRef makeClipTitle(const QString &name)
{
    auto title = std::make_shared<DVDTitleData>();
    title->setName(name);
    auto clip = MediaData::mediaDataWithPath(ClipFixtures::shared().colour("red", 2));
    title->setMediaArray({clip});
    clip->setSuperData(title);
    return title;
}

// Returns count separate blue clips that belong to no title; a count of zero gives an empty list.
MediaDataList makeClips(int count)
{
    MediaDataList clips;
    for (int i = 0; i < count; ++i)
        clips.append(MediaData::mediaDataWithPath(ClipFixtures::shared().colour("blue", 2)));
    return clips;
}

// A disc of one 16:9 page holding an item for title at frame, with its style record.
DVDLibraryRef makeDisc(const DVDTitleDataRef &title, const QRectF &frame, TempEditDataList &records)
{
    auto dvd = std::make_shared<DVDLibrary>();
    auto page = std::make_shared<DVDMenu>();
    page->setMenuSize(QSizeF(854, 480));
    auto item = makeTitleSlot(frame);
    item->setJump(title);
    // The button comes first, so the title slot is items().last() at index 1. The tests rely on
    // this order when they fetch the parent item and index new items from 2.
    page->setItems({makeButton("play"), item});
    // Adds exactly one style record, for the slot, so records.first() is that slot's record in
    // every caller.
    MenuTitleItems::createTempEditDataWhenAddMenuItem(item, records);
    dvd->setMenus({page});
    return dvd;
}

TEST(TitlePageEdits, TheBlankPageKeepsItsButtonsMovedAndLosesItsTitles)
{
    const auto blank = edits::blankTemplatePage(1);
    ASSERT_TRUE(blank) << "the shipped library has a blank 16:9 page";
    ASSERT_FALSE(DVDMenuExtention::titleItems(*blank).isEmpty());
    for (bool holdOne : {false, true}) {
        SCOPED_TRACE(holdOne ? "hold one" : "remove all");
        // Each pass works on a fresh copy, because removeAllTitlesInNewMenu changes the page in
        // place and the shared template page must stay whole for the next pass.
        auto page = std::dynamic_pointer_cast<DVDMenu>(blank->copy());
        const auto buttonsBefore = DVDMenuExtention::buttonItems(*page);
        const auto firstTitle = DVDMenuExtention::titleItems(*page).first();
        TempEditDataList records;
        edits::removeAllTitlesInNewMenu(*page, holdOne, records);
        const auto titles = DVDMenuExtention::titleItems(*page);
        if (holdOne)
            EXPECT_EQ(titles, DVDMenuItemList{firstTitle});
        else
            EXPECT_TRUE(titles.isEmpty());
        const auto buttons = DVDMenuExtention::buttonItems(*page);
        ASSERT_EQ(buttons.size(), buttonsBefore.size());
        // There is one record per remaining button, in the same order as buttonItems, so index i
        // pairs a record with its button.
        ASSERT_EQ(records.size(), buttons.size());
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(records[i]->currentMedia(), buttons[i]);
            // The record keeps the frame before the move.
            const QRectF fitted = buttons[i]->frame().translated(80, -30);
            EXPECT_DOUBLE_EQ(fitted.x(), records[i]->titleOldFrame().x());
        }
    }
}

TEST(TitlePageEdits, ASubMenuPageHoldsOneTitleItemForItsTitleOrNone)
{
    TempEditDataList records;
    auto title = makeClipTitle("Sub");
    auto dvd = makeDisc(title, QRectF(100, 200, 160, 120), records);
    // Aspect type 1 is set on the library; the new page is then expected at 854 by 480, the same
    // size makeDisc gives its page.
    dvd->setAspectType(1);
    // The parent is the title slot, which is the last item of the page makeDisc builds.
    const auto parentItem = dvd->menus().first()->items().last();
    const auto withTitle = edits::createNewSubMenuPageForItem(*dvd, parentItem, title, records);
    ASSERT_TRUE(withTitle);
    const auto titles = DVDMenuExtention::titleItems(*withTitle);
    ASSERT_EQ(titles.size(), 1);
    EXPECT_EQ(titles[0]->jump(), title);
    EXPECT_TRUE(titles[0]->useFrame());
    EXPECT_EQ(withTitle->parent(), parentItem);
    EXPECT_EQ(withTitle->menuSize(), QSizeF(854, 480));
    EXPECT_EQ(records.last()->currentMedia(), titles[0]);

    // A null title still yields a page, but one with no title items.
    const auto empty = edits::createNewSubMenuPageForItem(*dvd, parentItem, nullptr, records);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(DVDMenuExtention::titleItems(*empty).isEmpty());
    // Each new sub-menu page is appended after the existing pages, in the order it was created.
    EXPECT_EQ(dvd->menus(), (QList<DVDMenuRef>{dvd->menus().first(), withTitle, empty}));
}

TEST(TitlePageEdits, CutPiecesBecomeTitlesBesideTheirTitle)
{
    struct Row
    {
        const char *name;
        int position;
        QRectF frame;
        QList<int> expectedPositions;
        QList<QPointF> expectedPlaces;
    };
    // The rows give the cut title's index in a list of five and its slot's frame. Each new item is
    // placed 10 right and 10 up from the one before: from (100, 200) that gives (110, 190), (120,
    // 180), (130, 170). Positions are clamped at y 0, and at x 694, which is 854 minus the width
    // of 160.
    const Row rows[] = {
        {"first of five", 0, {100, 200, 160, 120}, {2, 3, 4}, {{110, 190}, {120, 180}, {130, 170}}},
        {"last of five", 4, {100, 200, 160, 120}, {5, 6, 7}, {{110, 190}, {120, 180}, {130, 170}}},
        {"near the bottom", 0, {100, 15, 160, 120}, {2, 3, 4}, {{110, 5}, {120, 0}, {130, 0}}},
        {"near the right edge",
         0,
         {680, 200, 160, 120},
         {2, 3, 4},
         {{690, 190}, {694, 180}, {694, 170}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QList<DVDTitleDataRef> list;
        for (int i = 0; i < 5; ++i) {
            auto other = std::make_shared<DVDTitleData>();
            other->setName(QString("Other %1").arg(i));
            list.append(other);
        }
        auto title = makeClipTitle("Cut");
        list[row.position] = title;
        TempEditDataList records;
        auto dvd = makeDisc(title, row.frame, records);
        // Set only on the slot's record; each new record is expected to copy this round value.
        records.first()->setTitleRoundValue(0.3);
        const auto clips = makeClips(3);
        // Only the second piece is trimmed, so only the second new record gets a picture time of
        // 500000, while the first stays at 0.
        clips[1]->movie()->setTrimStart(500000);
        const auto made = edits::addNewMenuTitleWithMedias(*dvd, list, clips, title, records);
        ASSERT_EQ(made.size(), 3);
        const auto page = dvd->menus().first();
        // The two original items plus one appended item per clip; the new items sit at indexes 2
        // to 4 in clip order.
        ASSERT_EQ(page->items().size(), 5);
        ASSERT_EQ(records.size(), 4);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(list.indexOf(made[i]), row.expectedPositions[i]);
            EXPECT_EQ(made[i]->name(), "Cut");
            EXPECT_EQ(clips[i]->superData(), made[i]);
            const auto item = page->items()[2 + i];
            EXPECT_EQ(item->jump(), made[i]);
            EXPECT_EQ(item->frame().topLeft(), row.expectedPlaces[i]);
            EXPECT_EQ(records[1 + i]->currentMedia(), item);
            EXPECT_DOUBLE_EQ(records[1 + i]->titleRoundValue(), 0.3);
        }
        EXPECT_EQ(records[2]->titleVideoImageTime(), 500000);
        EXPECT_EQ(records[1]->titleVideoImageTime(), 0);
    }
}

TEST(TitlePageEdits, ATitleOnNoPageGetsNewTitlesInTheListOnly)
{
    QList<DVDTitleDataRef> list;
    auto title = makeClipTitle("Alone");
    list.append(title);
    TempEditDataList records;
    // A library with no pages, so the new titles go into the list right after their title and no
    // style record is made.
    auto dvd = std::make_shared<DVDLibrary>();
    const auto made = edits::addNewMenuTitleWithMedias(*dvd, list, makeClips(2), title, records);
    EXPECT_EQ(list, (QList<DVDTitleDataRef>{title, made[0], made[1]}));
    EXPECT_TRUE(records.isEmpty());
}

TEST(TitlePageEdits, ThePictureTimeFollowsTheTrimOfTheFirstClip)
{
    TempEditDataList records;
    auto title = makeClipTitle("Trimmed");
    auto dvd = makeDisc(title, QRectF(100, 200, 160, 120), records);
    const auto clip = title->mediaArray().first();
    const auto record = records.first();
    // The stored time, 0.3 s, lies before the trim start of 1 s set below, so an update from the
    // title's first clip must move it.
    record->setTitleVideoImageTime(300000);
    clip->movie()->setTrimStart(1000000);
    // A clip that is not the first of its title changes nothing.
    auto stranger = MediaData::mediaDataWithPath(ClipFixtures::shared().colour("blue", 2));
    edits::updateMenuItemTitleImageWithMedia(*dvd, *stranger, records);
    EXPECT_EQ(record->titleVideoImageTime(), 300000);
    edits::updateMenuItemTitleImageWithMedia(*dvd, *clip, records);
    EXPECT_EQ(record->titleVideoImageTime(), 1000000);
    // Inside the kept piece it stays.
    record->setTitleVideoImageTime(1500000);
    // This form starts from the menu item rather than a clip; the item is the slot, the last item
    // of the page.
    edits::updateMenuItemTitleImage(*dvd->menus().first()->items().last(), records);
    EXPECT_EQ(record->titleVideoImageTime(), 1500000);
}

// Regression: a damaged template gave no page, so the blank page's place in the library fell on
// the next template; and a damaged blank template left a new project's page empty without naming
// it.
TEST(BlankTemplate, IsFoundByItsTemplateAndAnUnreadableOneIsNamed)
{
    const auto library = DVDLibraryResource::share();
    // The blank template is found by its fixed index among the library's template names.
    const QString blankName = library->templateNames().value(edits::kBlankTemplateIndex);
    ASSERT_FALSE(blankName.isEmpty());
    for (const qint64 aspect : {0, 1}) {
        const DVDMenuRef blank = edits::blankTemplatePage(aspect);
        ASSERT_TRUE(blank);
        EXPECT_EQ(DVDLibraryResource::templateNameOf(*blank), blankName);
    }
    {
        SCOPED_TRACE("a template before the blank one is damaged");
        // Damages template 3 only for this scope; once the object is destroyed, the library reads
        // whole again, as the checks at the end expect.
        DamagedTemplates damaged({3});
        ASSERT_TRUE(damaged.isValid());
        for (const qint64 aspect : {0, 1}) {
            const DVDMenuRef blank = edits::blankTemplatePage(aspect);
            ASSERT_TRUE(blank);
            EXPECT_EQ(DVDLibraryResource::templateNameOf(*blank), blankName);
            // The page returned carries the aspect type it was asked for.
            EXPECT_EQ(blank->aspectType(), aspect);
        }
        EXPECT_TRUE(edits::unreadableBlankTemplate().isEmpty());
        // A new project built while an earlier template is damaged still names no unreadable
        // template on any of its pages.
        const ProjectContents made = NewProjectBuilder::build();
        EXPECT_TRUE(edits::unreadableTemplatesOfPages(made.dvd->menus()).isEmpty());
    }
    {
        SCOPED_TRACE("the blank template is damaged");
        // Damaging the blank template itself leaves neither aspect with a page. A new project then
        // gets a single page with no items, and the alert names that template.
        DamagedTemplates damaged({int(edits::kBlankTemplateIndex)});
        ASSERT_TRUE(damaged.isValid());
        EXPECT_EQ(damaged.names(), QStringList{blankName});
        EXPECT_FALSE(edits::blankTemplatePage(0));
        EXPECT_FALSE(edits::blankTemplatePage(1));
        EXPECT_EQ(edits::unreadableBlankTemplate(), blankName);
        const ProjectContents made = NewProjectBuilder::build();
        ASSERT_EQ(made.dvd->menus().size(), 1);
        EXPECT_TRUE(made.dvd->menus().first()->items().isEmpty());
        const QStringList named = edits::unreadableTemplatesOfPages(made.dvd->menus());
        EXPECT_EQ(named, QStringList{blankName});
        const AlertMessage alert = edits::unreadableTemplateAlert(named);
        // The alert's key is a fixed heading; the template names travel separately in names, and
        // the reason text also contains them.
        EXPECT_EQ(alert.key, "These menu templates could not be read:");
        EXPECT_EQ(alert.names, QStringList{blankName});
        EXPECT_TRUE(alert.reason.contains(blankName)) << qPrintable(alert.reason);
    }
    // Read again whole, the blank page is back.
    EXPECT_TRUE(edits::blankTemplatePage(1));
    EXPECT_TRUE(edits::unreadableBlankTemplate().isEmpty());
}

} // namespace
