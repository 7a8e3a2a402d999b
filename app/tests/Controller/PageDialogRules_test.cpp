// The page and disc dialogs' arithmetic: slideshow length and clamps, the trims, the trim bar's
// geometry and hits, the picture list's gaps and moves, the library grid, the centre crop, the
// border preview and the page length written to every page.

#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/model/DVDMenu.h"
#include "app/AppExtention/Convert/BackPictureItem.h"
#include "app/AppExtention/Convert/BackgroundRenderData.h"
#include "app/AppExtention/Convert/TempDvdData.h"
#include "app/AppExtention/Function/CommonFunction.h"
#include "app/Controller/EditControllers/PageDialogRules.h"
#include "app/View/MenuEditView/BackPicListLayout.h"
#include "app/View/MenuEditView/BorderPreviewLayout.h"
#include "app/View/MenuEditView/TrimBarCore.h"
#include "support/AppFakes.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace Discwright;
namespace Rules = Discwright::PageDialogRules;
namespace Bar = Discwright::TrimBarCore;
namespace List = Discwright::BackPicListLayout;

namespace {
// Times in these rules are counted in millionths of a second, so 9500000 below is 9.5 s and 200000
// is 0.2 s.
constexpr int64_t kSecond = 1000000;
}

TEST(SlideshowSettings, LengthAndDurationClamps)
{
    // The three counts fit each picture's time plus one render time between each pair: 3 × 4 + 2 ×
    // 1 = 14. One picture gives its 4 s alone, and none gives 0.
    EXPECT_DOUBLE_EQ(Rules::totalPreviewTime(3, 4.0, 1.0), 14.0);
    EXPECT_EQ(CommonFunction::timeStrFromSecond(Rules::totalPreviewTime(3, 4.0, 1.0)),
              QStringLiteral("00:00:14"));
    EXPECT_DOUBLE_EQ(Rules::totalPreviewTime(0, 4.0, 1.0), 0.0);
    EXPECT_DOUBLE_EQ(Rules::totalPreviewTime(1, 4.0, 1.0), 4.0);

    struct Case
    {
        double typed, image, render;
    };
    // Image time is held to 1..8 s and render time to 0..4 s: 12 becomes 8 and 4, −1 becomes 1 and
    // 0, and 0.5 is raised for images but kept for renders.
    for (const Case c : {Case{0.5, 1.0, 0.5},
                         Case{12, 8.0, 4.0},
                         Case{-1, 1.0, 0.0},
                         Case{6, 6.0, 4.0},
                         Case{3, 3.0, 3.0}}) {
        EXPECT_DOUBLE_EQ(Rules::clampImageDuration(c.typed), c.image) << c.typed;
        EXPECT_DOUBLE_EQ(Rules::clampRenderDuration(c.typed), c.render) << c.typed;
    }
}

TEST(TrimRules, StartStopAndDurationKeepOneSecondApart)
{
    const int64_t file = 30 * kSecond;
    struct Case
    {
        int64_t t, other, expected;
        bool start;
    };
    // A start is pulled back to at least a second before the stop and not below 0. A stop is
    // pushed to at least a second after the start and not past the file, so a stop asked at 4.2 s
    // with the start at 4 s is stored at 5 s.
    const Case cases[] = {
        {9500000, 10 * kSecond, 9 * kSecond, true}, // music, stop 10 s
        {-2 * kSecond, 10 * kSecond, 0, true},
        {19500000, 20 * kSecond, 19 * kSecond, true}, // warning, stop 20 s
        {4200000, 4 * kSecond, 5 * kSecond, false},   // music, start 4 s
        {3500000, 3 * kSecond, 4 * kSecond, false},
        {40 * kSecond, 4 * kSecond, file, false}, // beyond the file
    };
    for (const Case &c : cases) {
        const int64_t got = c.start ? Rules::clampTrimStart(c.t, c.other, file)
                                    : Rules::clampTrimStop(c.t, c.other, file);
        EXPECT_EQ(got, c.expected) << c.t;
    }
    // A length under a second still gives a stop one second past the start, 3 s + 1 s = 4 s, and a
    // length beyond the file ends at the file's 30 s.
    EXPECT_EQ(Rules::trimStopForDuration(200000, 3 * kSecond, file), 4 * kSecond);
    EXPECT_EQ(Rules::trimStopForDuration(60 * kSecond, 3 * kSecond, file), file);
    EXPECT_DOUBLE_EQ(Rules::clampVolume(5.0), 3.0);
    EXPECT_DOUBLE_EQ(Rules::clampVolume(-1.0), 0.0);
    EXPECT_DOUBLE_EQ(Rules::clampBorderWidth(55), 40.0);
    EXPECT_DOUBLE_EQ(Rules::clampBorderWidth(-3), 0.0);
}

TEST(ChosenFiles, MusicAndWarningRefusalsSayWhy)
{
    using R = Rules::Refusal;
    // Music needs at least half a second of sound and a warning a whole second, so 0.4 s of music
    // and 0.9 s of warning are too short. An unreadable file reports Unreadable though it also has
    // no sound and no length.
    EXPECT_EQ(Rules::musicRefusal(true, true, 500000), R::None);
    EXPECT_EQ(Rules::musicRefusal(true, true, 400000), R::TooShort);
    EXPECT_EQ(Rules::musicRefusal(true, false, 5 * kSecond), R::NoAudio);
    EXPECT_EQ(Rules::musicRefusal(false, false, 0), R::Unreadable);
    EXPECT_EQ(Rules::warningRefusal(true, true, kSecond), R::None);
    EXPECT_EQ(Rules::warningRefusal(true, true, 900000), R::TooShort);
    EXPECT_EQ(Rules::warningRefusal(true, false, 5 * kSecond), R::NoVideo);
}

TEST(TrimBar, GeometryAndHits)
{
    Bar::BarState bar;
    bar.bounds = QRectF(0, 0, 220, 30); // content 10..210, midY 15
    bar.duration = 10 * kSecond;
    bar.trimStart = 2 * kSecond;
    bar.trimStop = 8 * kSecond;
    bar.leftHandleSize = QSizeF(8, 10);
    bar.rightHandleSize = QSizeF(8, 10);

    // Time 0 sits at the content's left edge, 10, and a time past the duration stops at its right
    // edge, 210. The point 110 maps back to (110 − 10) / 200 × 10 s = 5 s.
    EXPECT_DOUBLE_EQ(Bar::timeToPoint(bar, 0), 10.0);
    EXPECT_DOUBLE_EQ(Bar::timeToPoint(bar, 20 * kSecond), 210.0);
    EXPECT_EQ(Bar::pointToTime(bar, 110), 5 * kSecond);
    // The 2 s start falls at 10 + 0.2 × 200 = 50, and the left handle ends there, from 42. The 8 s
    // stop falls at 170, and the right handle begins there. The kept band runs between them, 20
    // high round the middle at 15.
    EXPECT_EQ(Bar::leftTrimIconRect(bar), QRectF(42, 0, 8, 10));
    EXPECT_EQ(Bar::rightTrimIconRect(bar), QRectF(170, 0, 8, 10));
    EXPECT_EQ(Bar::keptSegmentRect(bar), QRectF(50, 5, 120, 20));

    struct Case
    {
        QPointF p;
        Bar::DragType type;
    };
    const Case cases[] = {
        {{5, 15}, Bar::DragType::Seek},      // 5 pt left of the content, on the line
        {{5, 21.5}, Bar::DragType::Seek},    // within 7 of the centre line
        {{100, 23}, Bar::DragType::Nothing}, // more than 7 away
        {{45, 5}, Bar::DragType::LeftTrim},  // handle over the band
        {{172, 8}, Bar::DragType::RightTrim},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Bar::drayTypeAtPoint(bar, c.p, true), c.type) << c.p.x() << "," << c.p.y();
    // With the last argument false the handle is not hit, and the same spot on the line reads as a
    // seek.
    EXPECT_EQ(Bar::drayTypeAtPoint(bar, {45, 8}, false), Bar::DragType::Seek);
    EXPECT_EQ(Bar::seekTimeAtPoint(bar, 5), 0);
    EXPECT_EQ(Bar::seekTimeAtPoint(bar, 400), bar.duration);
    // The handle asks for the time under it, unclamped; the dialog clamps and seeks there.
    EXPECT_EQ(Bar::handleTimeForOffset(bar, Bar::DragType::LeftTrim, 200), 12 * kSecond);
    // Each offset adds offset / 200 of the 10 s duration to the 2 s start: 200 gives 12 s and −100
    // gives −3 s.
    EXPECT_EQ(Bar::handleTimeForOffset(bar, Bar::DragType::LeftTrim, -100), -3 * kSecond);
}

TEST(TrimBar, NarrowOrEmptyBarsMapSafely)
{
    // Widths narrower than the two 10-point margins still map to a finite point, and every point
    // maps to time 0.
    for (double width : {0.0, 12.0, 19.9}) {
        Bar::BarState bar;
        bar.bounds = QRectF(0, 0, width, 30);
        bar.duration = 10 * kSecond;
        const double x = Bar::timeToPoint(bar, 5 * kSecond);
        EXPECT_TRUE(std::isfinite(x));
        EXPECT_EQ(Bar::pointToTime(bar, 3), 0) << width;
        EXPECT_EQ(Bar::seekTimeAtPoint(bar, 100), 0);
    }
    Bar::BarState empty;
    empty.bounds = QRectF(0, 0, 220, 30);
    // With no duration, every time maps to the content's left edge.
    EXPECT_DOUBLE_EQ(Bar::timeToPoint(empty, 5 * kSecond), 10.0);
}

TEST(PictureList, GapsLineAndMoves)
{
    struct Case
    {
        double y;
        int count, expected;
    };
    // Gap 2 is chosen up to y 200 and gap 3 from 201. A y past the list gives the count, 5, and
    // with four rows 250 gives gap 3.
    for (const Case c :
         {Case{200, 5, 2}, Case{201, 5, 3}, Case{0, 5, 0}, Case{900, 5, 5}, Case{250, 4, 3}})
        EXPECT_EQ(List::getSupposedInsertIndex(c.y, c.count), c.expected) << c.y;
    // Gap lines lie 80 apart: gap −1 at −81 and gap 2, three gaps later, at 159.
    EXPECT_DOUBLE_EQ(List::lineViewY(-1), -81.0);
    EXPECT_DOUBLE_EQ(List::lineViewY(2), 159.0);

    struct Move
    {
        QList<int> dragged;
        double y;
        QString expected;
    };
    // Dragged rows leave their places and go in at the gap in their own order. A dropped at gap 3
    // lands before D, B dropped beside itself stays, and A and C dropped past the end go last as
    // BDAC.
    const Move moves[] = {
        {{0}, 250, "BCAD"},
        {{3}, 0, "DABC"},
        {{1}, 120, "ABCD"},
        {{0}, 330, "BCDA"},
        {{0, 2}, 330, "BDAC"},
    };
    for (const Move &m : moves) {
        QList<QChar> items = {'A', 'B', 'C', 'D'};
        List::moveItems(items, m.dragged, List::getSupposedInsertIndex(m.y, items.size()));
        EXPECT_EQ(QString(items.constData(), items.size()), m.expected) << m.y;
    }
}

TEST(PictureList, LibraryGridAndCentreCrop)
{
    // In 430 points, seven cells make four columns and two rows, 106 apart from x 6 and 100 apart
    // in y, so cell 5 is second in the second row. A width of 50 still gives one column.
    const List::GridLayout grid = List::layoutFrameView(QSizeF(430, 200), 7);
    ASSERT_EQ(grid.columns, 4);
    EXPECT_EQ(grid.rows, 2);
    EXPECT_DOUBLE_EQ(grid.cells.at(0).x(), 6.0);
    EXPECT_DOUBLE_EQ(grid.cells.at(5).x(), 6.0 + 106.0);
    EXPECT_DOUBLE_EQ(grid.cells.at(5).y(), 100.0);
    EXPECT_EQ(grid.documentSize, QSizeF(430, 200));
    EXPECT_EQ(List::layoutFrameView(QSizeF(50, 100), 3).columns, 1);

    // The crop keeps the full 1000 height and takes the target's shape across: 1000 × 640.5 / 480
    // = 1334.375 wide, centred. For 854 × 480 it is 1000 × 854 / 480.
    const QRectF four = List::centreCropRect(QSizeF(4000, 1000), QSizeF(640.5, 480));
    EXPECT_NEAR(four.width(), 1334.375, 1e-9);
    EXPECT_NEAR(four.height(), 1000, 1e-9);
    EXPECT_NEAR(four.x(), (4000 - 1334.375) / 2, 1e-9);
    const QRectF wide = List::centreCropRect(QSizeF(4000, 1000), QSizeF(854, 480));
    EXPECT_NEAR(wide.width(), 854 / 0.48, 1e-9);
}

TEST(BorderPreview, SamplesLabelsAndCrop)
{
    // At 640 × 300 the two 200 × 150 samples stand 80 from each side and 80 apart, at x 80 and
    // 360, centred in height at 75. fillRect insets a sample by the border width on every side.
    const auto layout = BorderPreviewLayout::layoutForSize(QSizeF(640, 300));
    EXPECT_EQ(layout.gap, 80);
    EXPECT_EQ(layout.leftSample, QRectF(80, 75, 200, 150));
    EXPECT_EQ(layout.rightSample, QRectF(360, 75, 200, 150));
    EXPECT_EQ(layout.labelY, 25);
    EXPECT_EQ(BorderPreviewLayout::fillRect(layout.leftSample, 40), QRectF(120, 115, 120, 70));
    // The fill is the largest rect of the given shape centred in the bounds: 2:1 in 400 × 100 is
    // 200 × 100 at x 100, and 1:1 in 100 × 400 is 100 × 100 at y 150.
    EXPECT_EQ(BorderPreviewLayout::getFillSizeforRect(QRectF(0, 0, 400, 100), QSizeF(2, 1)),
              QRectF(100, 0, 200, 100));
    EXPECT_EQ(BorderPreviewLayout::getFillSizeforRect(QRectF(0, 0, 100, 400), QSizeF(1, 1)),
              QRectF(0, 150, 100, 100));
}

TEST(DiscSettings, NewProjectLookAndPageLength)
{
    // A new project has no border width, a quarter-opaque red fill in use and an opaque blue
    // border, and the page-length menu runs from 5 to 60.
    const TempDvdData fresh;
    EXPECT_DOUBLE_EQ(fresh.dvdBorderWidth(), 0.0);
    EXPECT_TRUE(fresh.dvdBorderUseFill());
    EXPECT_EQ(fresh.dvdBorderFillColor().red(), 255);
    EXPECT_NEAR(fresh.dvdBorderFillColor().alphaF(), 0.25, 0.01);
    EXPECT_EQ(fresh.dvdBorderColor().blue(), 255);
    EXPECT_NEAR(fresh.dvdBorderColor().alphaF(), 1.0, 0.01);
    EXPECT_EQ(Rules::durationItemTitles().first(), QStringLiteral("5"));
    EXPECT_EQ(Rules::durationItemTitles().last(), QStringLiteral("60"));

    app_testing::application();
    app_testing::ProjectOwner window;
    // With the music-length switch off, a 0.5 s page, a 20 s page and a three-picture slideshow
    // page that takes its length from its pictures give a current page length of 15 s.
    window.tempDvdData()->setUseBackMusicLengthDuration(false);
    auto plain = std::make_shared<DVDMenu>();
    plain->setDuration(0.5);
    auto other = std::make_shared<DVDMenu>();
    other->setDuration(20);
    auto show = std::make_shared<DVDMenu>();
    auto drawer = std::make_shared<BackgroundRenderData>();
    drawer->setEveryImageDuration(4.0);
    drawer->setEveryRenderDuration(1.0);
    drawer->setUseRenderDurAsMenuDur(true);
    drawer->setImageItemArray({std::make_shared<BackPictureItem>(),
                               std::make_shared<BackPictureItem>(),
                               std::make_shared<BackPictureItem>()});
    show->setMenu_drawer(drawer);
    show->setUse_menu_drawer(true);
    window.dvd()->setMenus({plain, other, show});
    EXPECT_DOUBLE_EQ(Rules::getCurrentDVDMenuDuration(*window.dvd()), 15.0);

    // The project writes them and tells its views, the gauge among them.
    int told = 0;
    QObject::connect(
        window.project(), &EditingProject::settingsChanged, window.project(), [&told] { ++told; });
    // Saving 30 gives both plain pages 30 s. The slideshow page keeps the length of its pictures,
    // 3 × 4 + 2 × 1 = 14 s.
    Rules::saveMenuDurationToPages(*window.project(), QStringLiteral("30"), false);
    EXPECT_DOUBLE_EQ(plain->duration(), 30.0);
    EXPECT_DOUBLE_EQ(other->duration(), 30.0);
    EXPECT_DOUBLE_EQ(show->duration(), 14.0);
    EXPECT_GE(told, 1);

    window.tempDvdData()->setUseBackMusicLengthDuration(true);
    // With the switch on and no length text, the plain page gets the 15 s the rules answered
    // above, and the slideshow page keeps its 14 s.
    Rules::saveMenuDurationToPages(*window.project(), QString(), true);
    EXPECT_DOUBLE_EQ(plain->duration(), 15.0);
    EXPECT_DOUBLE_EQ(show->duration(), 14.0);
}
