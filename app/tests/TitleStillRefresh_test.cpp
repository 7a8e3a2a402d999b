// The title stills re-made from their clips after a video edit, and the clip a title element's
// still comes from.

#include "Reelsmith/media/LMFFMediaStream.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/Convert/ClipPreviewMaker.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/VCMovie.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/MenuTitleItems.h"
#include "app/AppExtention/TitleStillRefresh.h"
#include "support/AppFakes.h"
#include "support/ClipFixtures.h"

#include <gtest/gtest.h>

extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

using namespace app_testing;

const bool libraryEnvironment = installLibraryEnvironment();

DVDTitleDataRef makeTitle(const QString &colour)
{
    auto title = std::make_shared<DVDTitleData>();
    if (colour.isEmpty())
        return title;
    auto clip = MediaData::mediaDataWithPath(ClipFixtures::shared().colour(colour, 2));
    title->setMediaArray({clip});
    clip->setSuperData(title);
    return title;
}

DVDMenuItemRef slotLeadingTo(const ObjectRef &target)
{
    auto item = makeTitleSlot(QRectF(0, 0, 120, 80));
    item->setJump(target);
    return item;
}

QColor middleOf(const QImage &image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

TEST(TitleStillRefresh, StillsAreRemadeAtEachRecordsTimeAndElementsWithoutRecordsAreSkipped)
{
    const DVDTitleDataRef red = makeTitle("red");
    const DVDTitleDataRef empty = makeTitle("");
    const DVDTitleDataRef blue = makeTitle("blue");
    ASSERT_FALSE(red->mediaArray().isEmpty());
    ASSERT_FALSE(blue->mediaArray().isEmpty());

    // A sub-menu page whose first title has no clips: its element shows the next title's clip.
    auto subPage = std::make_shared<DVDMenu>();
    subPage->setItems({slotLeadingTo(empty), slotLeadingTo(blue)});
    auto emptyPage = std::make_shared<DVDMenu>();
    emptyPage->setItems({slotLeadingTo(empty)});

    auto page = std::make_shared<DVDMenu>();
    const DVDMenuItemRef first = slotLeadingTo(red);
    const DVDMenuItemRef second = slotLeadingTo(red);
    const DVDMenuItemRef toSubPage = slotLeadingTo(subPage);
    const DVDMenuItemRef toEmptyPage = slotLeadingTo(emptyPage);
    const DVDMenuItemRef withoutRecord = slotLeadingTo(red);
    page->setItems({first, second, toSubPage, toEmptyPage, withoutRecord});
    TempEditDataList records;
    for (const auto &item : page->items().mid(0, 4))
        MenuTitleItems::createTempEditDataWhenAddMenuItem(item, records);
    ASSERT_EQ(records.size(), 4);
    auto dvd = std::make_shared<DVDLibrary>();
    dvd->setMenus({page, subPage, emptyPage});

    EXPECT_EQ(TitleStillRefresh::pictureClipForItem(*first), red->mediaArray().first());
    EXPECT_EQ(TitleStillRefresh::pictureClipForItem(*toSubPage), blue->mediaArray().first());
    EXPECT_FALSE(TitleStillRefresh::pictureClipForItem(*toEmptyPage));
    EXPECT_EQ(TitleStillRefresh::currentMediaMediaData(second), red->mediaArray().first());
    EXPECT_FALSE(TitleStillRefresh::currentMediaMediaData(nullptr));

    // Past the trimmed clip's length the stored time is asked for all the same.
    records[0]->setTitleVideoImageTime(500000);
    records[1]->setTitleVideoImageTime(1500000);
    records[2]->setTitleVideoImageTime(1000000);
    red->mediaArray().first()->movie()->setTrimArray({MovieTrimItem::item(0.0, 1.0)});
    for (const auto &record : records)
        record->setTitleVideoImage(QImage());
    red->mediaArray().first()->ffmovie()->setHue(0.5f);

    TitleStillRefresh::b_updateTitleUseImageWhenVideoEditChanged(*dvd, records);
    ASSERT_FALSE(records[0]->titleVideoImage().isNull());
    ASSERT_FALSE(records[1]->titleVideoImage().isNull()) << "two elements of one title each";
    EXPECT_LE(records[0]->titleVideoImage().width(), 480);
    EXPECT_LE(records[0]->titleVideoImage().height(), 320);
    EXPECT_GT(middleOf(records[0]->titleVideoImage()).red(), 180);
    ASSERT_FALSE(records[2]->titleVideoImage().isNull());
    EXPECT_GT(middleOf(records[2]->titleVideoImage()).blue(), 180) << "from the sub-menu's title";
    EXPECT_TRUE(records[3]->titleVideoImage().isNull()) << "no clip: the still stays";
}

// One element per title, each with its record, the titles' clips in the colours given.
struct Walk
{
    QList<DVDTitleDataRef> titles;
    QList<DVDMenuItemRef> items;
    TempEditDataList records;
    DVDLibraryRef dvd = std::make_shared<DVDLibrary>();

    explicit Walk(const QStringList &colours)
    {
        auto page = std::make_shared<DVDMenu>();
        for (const QString &colour : colours) {
            titles.append(makeTitle(colour));
            items.append(slotLeadingTo(titles.last()));
        }
        page->setItems(items);
        for (const auto &item : items)
            MenuTitleItems::createTempEditDataWhenAddMenuItem(item, records);
        for (const auto &record : records) {
            record->setTitleVideoImageTime(500000);
            record->setTitleVideoImage(QImage());
        }
        dvd->setMenus({page});
    }
    MediaDataRef clip(int i) const { return titles[i]->mediaArray().first(); }
    // Waits for each clip's engine to finish what was posted to it.
    void settle() const
    {
        for (const auto &title : titles)
            title->mediaArray().first()->ffmovie()->flushOperation();
    }
};

TEST(TitleStillRefresh, EachStillLetsItsClipsDecodersGoSoAWalkHoldsNoneOpenAfterIt)
{
    const Walk walk({"red", "green", "blue", "yellow"});
    ASSERT_EQ(walk.records.size(), 4);
    walk.settle();
    const int before = LMFFMediaStream::openDecoderCount();

    TitleStillRefresh::b_updateTitleUseImageWhenVideoEditChanged(*walk.dvd, walk.records);
    walk.settle();
    for (const auto &record : walk.records)
        EXPECT_FALSE(record->titleVideoImage().isNull());
    EXPECT_EQ(LMFFMediaStream::openDecoderCount(), before)
        << "each clip's decoders were left open after its still";

    // Let go, a clip still gives the same picture when it is asked again.
    const QImage first = walk.records[2]->titleVideoImage();
    walk.records[2]->setTitleVideoImage(QImage());
    TitleStillRefresh::b_updateTitleUseImageWhenVideoEditChanged(*walk.dvd, walk.records);
    EXPECT_EQ(walk.records[2]->titleVideoImage(), first);
}

TEST(TitleStillRefresh, AfterOneClipsEditOnlyTheElementsShowingThatClipGetNewStills)
{
    const Walk walk({"red", "blue", "red"});
    ASSERT_EQ(walk.records.size(), 3);
    // A second element of the red title, and an element leading to a page whose title is blue.
    auto subPage = std::make_shared<DVDMenu>();
    subPage->setItems({slotLeadingTo(walk.titles[1])});
    auto page = walk.dvd->menus().first();
    const DVDMenuItemRef again = slotLeadingTo(walk.titles[0]);
    const DVDMenuItemRef toBlue = slotLeadingTo(subPage);
    page->setItems(page->items() + DVDMenuItemList{again, toBlue});
    TempEditDataList records = walk.records;
    MenuTitleItems::createTempEditDataWhenAddMenuItem(again, records);
    MenuTitleItems::createTempEditDataWhenAddMenuItem(toBlue, records);
    ASSERT_EQ(records.size(), 5);
    walk.dvd->setMenus({page, subPage});
    for (const auto &record : records) {
        record->setTitleVideoImageTime(500000);
        record->setTitleVideoImage(QImage());
    }
    walk.settle();
    const int before = LMFFMediaStream::openDecoderCount();

    walk.clip(0)->ffmovie()->setHue(0.5f);
    TitleStillRefresh::b_updateTitleUseImageWhenClipChanged(*walk.dvd, records, *walk.clip(0));
    walk.settle();
    ASSERT_FALSE(records[0]->titleVideoImage().isNull());
    ASSERT_FALSE(records[3]->titleVideoImage().isNull()) << "each element of the edited title";
    EXPECT_TRUE(records[1]->titleVideoImage().isNull()) << "the blue title did not change";
    EXPECT_TRUE(records[2]->titleVideoImage().isNull()) << "another clip of the same colour";
    EXPECT_TRUE(records[4]->titleVideoImage().isNull()) << "a page showing the blue title";
    EXPECT_EQ(LMFFMediaStream::openDecoderCount(), before);

    TitleStillRefresh::b_updateTitleUseImageWhenClipChanged(*walk.dvd, records, *walk.clip(1));
    EXPECT_FALSE(records[1]->titleVideoImage().isNull());
    EXPECT_FALSE(records[4]->titleVideoImage().isNull()) << "the page leads to the blue title";
    EXPECT_GT(middleOf(records[4]->titleVideoImage()).blue(), 180);
    EXPECT_TRUE(records[2]->titleVideoImage().isNull());
}

// Closing the editor re-makes the edited clip's stills; one that came out as it was is the same
// picture as before, so that the page of a thousand titles does not draw its element afresh (and
// with it everything under its kept pictures).
TEST(TitleStillRefresh, AStillThatComesOutAsItWasStaysTheSamePicture)
{
    const Walk walk({"red"});
    TitleStillRefresh::b_updateTitleUseImageWhenClipChanged(*walk.dvd, walk.records, *walk.clip(0));
    const QImage made = walk.records[0]->titleVideoImage();
    ASSERT_FALSE(made.isNull());
    const DVDMenuItemRef item = walk.items[0];
    const qint64 shown = item->menuStaticImage().cacheKey();

    TitleStillRefresh::b_updateTitleUseImageWhenClipChanged(*walk.dvd, walk.records, *walk.clip(0));
    EXPECT_EQ(walk.records[0]->titleVideoImage().cacheKey(), made.cacheKey());
    EXPECT_EQ(item->menuStaticImage().cacheKey(), shown);

    walk.clip(0)->ffmovie()->setSaturation(0.0f);
    TitleStillRefresh::b_updateTitleUseImageWhenClipChanged(*walk.dvd, walk.records, *walk.clip(0));
    EXPECT_NE(walk.records[0]->titleVideoImage(), made) << "a changed clip's still changes";
    walk.settle();
}

// The elements whose stills were never made, each with a time its clip has a picture at.
TEST(TitleStillRefresh, TheStillsNeverMadeAreListedAtATimeInsideTheirClips)
{
    Walk walk({"red", "blue", "green"});
    ASSERT_EQ(walk.records.size(), 3);
    QImage made(48, 32, QImage::Format_RGB32);
    made.fill(Qt::white);
    walk.records[1]->setTitleVideoImage(made);
    // Past the end of the 2-second clip, where a new element's time lies.
    walk.records[2]->setTitleVideoImageTime(5500000);
    auto page = walk.dvd->menus().first();
    page->setItems(page->items() + DVDMenuItemList{slotLeadingTo(walk.titles[0])});

    const std::vector<TitleStillRefresh::MissingStill> missing
        = TitleStillRefresh::missingStills(*walk.dvd, walk.records);
    ASSERT_EQ(missing.size(), 2u) << "one with a still, one without a record";
    EXPECT_EQ(missing[0].record.lock(), walk.records[0]);
    EXPECT_EQ(missing[0].clip.lock(), walk.clip(0));
    EXPECT_EQ(missing[0].time, 500000);
    EXPECT_EQ(missing[1].record.lock(), walk.records[2]);
    EXPECT_GE(missing[1].time, 0);
    EXPECT_LT(missing[1].time, 2000000);
    EXPECT_EQ(walk.records[2]->titleVideoImageTime(), 5500000) << "the record keeps its time";
}

// A project's stills never made are made behind it, whatever the clip, one clip's decoders at a
// time; a still made meanwhile stays; an edit's close makes the others' missing ones too.
TEST(TitleStillRefresh, AProjectsMissingStillsAreMadeBehindItAndAfterAnEdit)
{
    Walk walk({"red", "blue", "green", "yellow"});
    ObjectList titles;
    for (const auto &title : walk.titles)
        titles.append(title);
    walk.dvd->setTitles(titles);
    EditingProject project;
    project.setContents({walk.dvd, walk.records, std::make_shared<TempDvdData>()});
    walk.settle();
    const int before = LMFFMediaStream::openDecoderCount();
    QImage made(48, 32, QImage::Format_RGB32);
    made.fill(Qt::white);
    walk.records[1]->setTitleVideoImage(made);
    walk.records[3]->setTitleVideoImageTime(5500000);

    TitleStillRefresh::makeMissingStills(*project.recordContext());
    EXPECT_TRUE(TitleStillRefresh::isMakingMissingStills(*project.recordContext()));
    const auto allMade = [&] {
        for (const auto &record : walk.records) {
            const QImage still = record->titleVideoImage();
            if (still.isNull() || still.width() > 480 || still.height() > 320)
                return false;
        }
        return !TitleStillRefresh::isMakingMissingStills(*project.recordContext());
    };
    ASSERT_TRUE(runUntil(allMade, 60000));
    EXPECT_EQ(walk.records[1]->titleVideoImage(), made) << "a still there stays";
    EXPECT_GT(middleOf(walk.records[0]->titleVideoImage()).red(), 180);
    EXPECT_GT(middleOf(walk.records[2]->titleVideoImage()).green(), 100);
    EXPECT_GT(middleOf(walk.records[3]->titleVideoImage()).red(), 180) << "yellow, from inside";
    walk.settle();
    EXPECT_EQ(LMFFMediaStream::openDecoderCount(), before);

    // After an edit of the red clip, the stills of the others that are gone are made again.
    walk.records[1]->setTitleVideoImage(QImage());
    walk.records[2]->setTitleVideoImage(QImage());
    walk.clip(0)->ffmovie()->setSaturation(0.0f);
    const QImage red = walk.records[0]->titleVideoImage();
    TitleStillRefresh::b_updateTitleUseImageWhenClipChanged(walk.clip(0));
    EXPECT_NE(walk.records[0]->titleVideoImage(), red) << "the edited clip's, at once";
    ASSERT_TRUE(runUntil(allMade, 60000));
    EXPECT_GT(middleOf(walk.records[1]->titleVideoImage()).blue(), 180);
    walk.settle();
}

// While a window in front holds the clip stills (the video editor, a production run) the missing
// ones wait, and they are made once it lets go.
TEST(TitleStillRefresh, MissingStillsWaitForTheClipStillsHoldToEnd)
{
    Walk walk({"red", "blue"});
    ObjectList titles;
    for (const auto &title : walk.titles)
        titles.append(title);
    walk.dvd->setTitles(titles);
    EditingProject project;
    project.setContents({walk.dvd, walk.records, std::make_shared<TempDvdData>()});
    auto hold = std::make_unique<ClipPreviewMaker::HoldSwitch>();
    hold->set(true);
    TitleStillRefresh::makeMissingStills(*project.recordContext());
    EXPECT_TRUE(TitleStillRefresh::isMakingMissingStills(*project.recordContext()));
    TitleStillRefresh::makeMissingStills(*project.recordContext());
    hold.reset();
    ASSERT_TRUE(runUntil(
        [&] {
            return !TitleStillRefresh::isMakingMissingStills(*project.recordContext())
                   && !walk.records[0]->titleVideoImage().isNull()
                   && !walk.records[1]->titleVideoImage().isNull();
        },
        60000));
    EXPECT_GT(middleOf(walk.records[1]->titleVideoImage()).blue(), 180);
    walk.settle();
}

} // namespace
