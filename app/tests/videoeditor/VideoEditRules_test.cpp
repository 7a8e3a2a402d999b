// The editor's decisions without a window: Add's rule, the typed trim edges, the volume field, the
// audio track menu, the quarter turns and screen flips, and the time and size transformers.

#include "app/videoeditor/Controller/PictureEditRules.h"
#include "app/videoeditor/Controller/SubtitleLookRules.h"
#include "app/videoeditor/Controller/VideoEditTrimRules.h"
#include "app/videoeditor/Controller/VideoEditValueTransformers.h"
#include "app/videoeditor/Controller/WatermarkRules.h"
#include "app/videoeditor/View/COMVEPlayerDisplayView.h"
#include "app/videoeditor/View/COMVEProgressBarGeometry.h"
#include "app/videoeditor/View/MenuPictureShowView.h"
#include "support/ShellTesting.h"

#include <QImage>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// The texts come from the string table the shell reads.
const bool kStrings = (shell_testing::application(), true);

using namespace VideoEditTrimRules;

// Times given to the trim rules and the transformers are in millionths of a second, so a playhead
// of 3.0 s is passed as 3000000.
constexpr int64_t kSecond = 1000000;

// Builds a trim list from (start, stop) pairs in seconds; the item takes a length, so {5, 8}
// becomes a trim starting at 5 that lasts 3.
MovieTrimItemList trims(std::initializer_list<std::pair<double, double>> ranges)
{
    MovieTrimItemList list;
    for (const auto &[start, stop] : ranges)
        list.append(MovieTrimItem::item(start, stop - start));
    return list;
}

// With one trim from 5 to 8 on a 20 s timeline, Add is enabled only where more than a second
// before the next trim is free: 3.0 has 3 to 4 clear, but 4.0, exactly one second short of 5, is
// refused. Near the end, exactly one second before 20 is still allowed, while 19.5 is not.
TEST(VideoEditRules, AddRule)
{
    const MovieTrimItemList list = trims({{5, 8}});
    struct Row
    {
        const char *name;
        double playhead;
        bool enabled;
    };
    const Row rows[] = {
        {"free second before a trim", 3.0, true},
        {"half a second before a trim", 4.5, false},
        {"exactly one second before a trim", 4.0, false},
        {"inside a trim", 6.0, false},
        {"at a trim's end", 8.0, false},
        {"just after a trim", 8.01, true},
        {"less than a second before the end", 19.5, false},
        {"exactly one second before the end", 19.0, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Both the playhead and the timeline length go in as ticks, not seconds.
        EXPECT_EQ(addTrimEnable(list, int64_t(row.playhead * kSecond), 20 * kSecond), row.enabled);
    }
}

// A typed edge is held between its neighbours and to a one-second minimum length. For example, a
// start of 11.8 in the trim 8 to 12 becomes 11, and an end of 9 in the trim 2 to 5 stops at 8,
// where the next trim starts.
TEST(VideoEditRules, TypedEdges)
{
    const MovieTrimItemList list = trims({{2, 5}, {8, 12}});
    struct Row
    {
        const char *name;
        bool end;
        int selected;
        double typed;
        double start;
        double stop;
        bool doSeek;
    };
    const Row rows[] = {
        {"start later than end - 1 s", false, 1, 11.8, 11, 12, true},
        {"start before the previous end", false, 1, 3, 5, 12, true},
        {"first trim's start below 0", false, 0, -4, 0, 5, true},
        {"same start again does not seek", false, 1, 8.0005, 8.0005, 12, false},
        {"a different start seeks", false, 1, 7, 7, 12, true},
        {"end past the next start", true, 0, 9, 2, 8, true},
        {"end less than a second after the start", true, 1, 8.5, 8, 9, true},
        {"last end past the timeline", true, 1, 25, 8, 20, true},
        {"same end again does not seek", true, 0, 5, 2, 5, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const int64_t v = int64_t(row.typed * kSecond);
        // Only an end edit takes the timeline length, since only the last end can run past it (25
        // becomes 20).
        const auto edge = row.end ? setSelectedEndTime(list, row.selected, v, 20 * kSecond)
                                  : setSelectedStartTime(list, row.selected, v);
        // A valid index yields a result that carries the edited trims and whether the player
        // should seek; a start of 8.0005 against a stored 8 is stored yet asks for no seek.
        ASSERT_TRUE(edge);
        EXPECT_NEAR(edge->trims[row.selected]->start(), row.start, 1e-5);
        EXPECT_NEAR(edge->trims[row.selected]->stop(), row.stop, 1e-5);
        EXPECT_EQ(edge->doSeek, row.doSeek);
    }
    // No selection, or an index past the list, gives no result at all.
    EXPECT_FALSE(setSelectedStartTime(list, COMVEProgressBarGeometry::kNoSelection, 0));
    EXPECT_FALSE(setSelectedEndTime(list, 9999, 0, 20 * kSecond));
    // The rules edit a copy: the list passed in still starts its second trim at 8.
    EXPECT_DOUBLE_EQ(list[1]->start(), 8.0) << "the clip's list stays as it was";
}

TEST(VideoEditRules, VolumeFieldAndTimeLabel)
{
    // The field is a percentage, so 50 reads as 0.5. Values above 300 stop at 3.0 and negatives at
    // 0.
    EXPECT_FLOAT_EQ(volumeFromField(50), 0.5f);
    EXPECT_FLOAT_EQ(volumeFromField(450), 3.0f);
    EXPECT_FLOAT_EQ(volumeFromField(-20), 0.0f);
    EXPECT_FLOAT_EQ(volumeFromField(QString("loud").toDouble()), 0.0f) << "not a number";
    // The fraction of a second is dropped (3723.9 s is 1 h 2 min 3 s), and negative times read as
    // zero.
    EXPECT_EQ(timeStrFromSecond(3723.9), "01:02:03");
    EXPECT_EQ(timeStrFromSecond(-5), "00:00:00");
}

TEST(VideoEditRules, AudioTrackMenu)
{
    // Two streams give one entry per stream plus "All Tracks". The entry tags count streams from
    // zero, so "Audio Track 2" carries tag 1.
    const auto entries = audioTrackEntries(2);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].title, "Audio Track 1");
    EXPECT_EQ(entries[1].title, "Audio Track 2");
    EXPECT_EQ(entries[1].tag, 1);
    EXPECT_EQ(entries[2].title, "All Tracks");
    EXPECT_EQ(entries[2].tag, 99);
    // Tag 99 yields no set, which stands for every stream; any other tag names its single stream.
    EXPECT_FALSE(audioStreamsForTag(99)) << "every stream";
    EXPECT_EQ(audioStreamsForTag(1), QSet<int>{1});
}

// A left turn adds 90 and a right turn takes 90 away, both wrapping within 0 to 360. A stored
// angle near a quarter, such as 89.95, is taken as that quarter before turning.
TEST(VideoEditRules, QuarterTurnsAndScreenFlips)
{
    using namespace PictureEditRules;
    struct Turn
    {
        const char *name;
        float from;
        bool left;
        float to;
    };
    const Turn turns[] = {
        {"left from 0", 0, true, 90},
        {"left from 270", 270, true, 0},
        {"right from 0", 0, false, 270},
        {"a stored 89.95 counts as 90", 89.95f, true, 180},
        {"right from 180", 180, false, 90},
    };
    for (const Turn &row : turns) {
        SCOPED_TRACE(row.name);
        EXPECT_FLOAT_EQ(rotateQuarter(row.from, row.left), row.to);
    }
    struct Flip
    {
        float rotate;
        bool vertical;
        bool togglesVflip;
    };
    // Unturned or upside down, a vertical screen flip toggles vflip. At 90 or 270 the axes swap,
    // so it is the horizontal flip that toggles vflip.
    const Flip flips[] = {
        {0, false, false},
        {0, true, true},
        {90, false, true},
        {90, true, false},
        {180, false, false},
        {270, false, true},
        {270, true, false},
        {89.95f, false, true},
    };
    for (const Flip &row : flips) {
        SCOPED_TRACE(testing::Message()
                     << row.rotate << (row.vertical ? " vertical" : " horizontal"));
        EXPECT_EQ(flipTogglesVflip(row.rotate, row.vertical), row.togglesVflip);
    }
}

TEST(VideoEditRules, Transformers)
{
    // 3723900000 ticks is 3723.9 s, and the shown text drops the fraction.
    EXPECT_EQ(FFMovieTime2PlayTimeStringTransformer::transformedValue(3723900000), "01:02:03");
    EXPECT_EQ(FFMovieTime2PlayTimeStringTransformer::reverseTransformedValue("01:02:03"),
              3723 * kSecond);
    // The reverse needs exactly three colon-separated parts; two parts give 0.
    EXPECT_EQ(FFMovieTime2PlayTimeStringTransformer::reverseTransformedValue("02:03"), 0)
        << "only three parts";
    // Each part counts for its leading whole number; a fraction or trailing text used to turn
    // the whole part into 0.
    struct WholeRow
    {
        const char *text;
        int64_t ticks;
    };
    // Each part reads as its leading whole number, signed: "00:01:-5" is 60 - 5 = 55 s, "2m"
    // counts as 2, and parts with no leading digits count as 0.
    const WholeRow wholeRows[] = {{"01:02:03.5", 3723 * kSecond},
                                  {"00:00:05.000", 5 * kSecond},
                                  {" 1: 02:+03", 3723 * kSecond},
                                  {"00:01:-5", 55 * kSecond},
                                  {"00:2m:7s", 127 * kSecond},
                                  {"x:y:z", 0}};
    for (const WholeRow &row : wholeRows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(FFMovieTime2PlayTimeStringTransformer::reverseTransformedValue(row.text),
                  row.ticks);
    }
    // The millisecond form keeps three decimals. Its reverse also takes one or two parts ("12.25",
    // "01:30"), but gives 0 for four parts or for text that is not a number.
    EXPECT_EQ(FFMovieTime2PlayTimeMsStringTransformer::transformedValue(7500000), "00:00:07.500");
    // Before the clip's start (a negative engine time) is not "00:00:-5".
    EXPECT_EQ(FFMovieTime2PlayTimeStringTransformer::transformedValue(-5 * kSecond), "00:00:00");
    struct Row
    {
        const char *text;
        int64_t ticks;
    };
    const Row rows[] = {{"00:00:07.5", 7500000},
                        {"01:30", 90 * kSecond},
                        {"12.25", 12250000},
                        {"1:2:3:4", 0},
                        {"soon", 0}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(FFMovieTime2PlayTimeMsStringTransformer::reverseTransformedValue(row.text),
                  row.ticks);
    }
    // Two decimals are shown, rounding 1/3 to "0.33". The font-size pair maps 150 to 0.5 and back.
    EXPECT_EQ(Float2_2StringTransformer::transformedValue(1.0 / 3), "0.33");
    EXPECT_FLOAT_EQ(Float2_2StringTransformer::reverseTransformedValue("2.5"), 2.5f);
    EXPECT_FLOAT_EQ(FontSizeScaleToPercentValueTransformer::transformedValue(150), 0.5f);
    EXPECT_FLOAT_EQ(FontSizeScaleToPercentValueTransformer::reverseTransformedValue(0.5f), 150);
}

} // namespace

namespace {

// The output is scaled to fit the view and centred. 1920 x 1080 in 640 x 480 scales by 1/3 to 640
// x 360, leaving (480 - 360) / 2 = 60 above. 720 x 576 in 960 x 540 scales by 540/576 to a width
// of 675, centred at 142.5.
TEST(VideoEditRules, PreviewFitsTheFrameAndIsBlackBeforeOne)
{
    // A 16:9 output in a 4:3 view leaves bands above and below.
    const QRectF wide
        = COMVEPlayerDisplayView::fittedRect(QSizeF(1920, 1080), QRectF(0, 0, 640, 480));
    EXPECT_DOUBLE_EQ(wide.width(), 640.0);
    EXPECT_DOUBLE_EQ(wide.height(), 360.0);
    EXPECT_DOUBLE_EQ(wide.top(), 60.0);
    const QRectF tall
        = COMVEPlayerDisplayView::fittedRect(QSizeF(720, 576), QRectF(0, 0, 960, 540));
    EXPECT_DOUBLE_EQ(tall.height(), 540.0);
    EXPECT_DOUBLE_EQ(tall.left(), (960.0 - 675.0) / 2.0);

    // A view that has had no frame yet paints its centre black.
    COMVEPlayerDisplayView view;
    view.resize(320, 240);
    const QImage shown = view.grab().toImage();
    EXPECT_EQ(shown.pixelColor(160, 120), QColor(Qt::black)) << "no frame yet";
}

} // namespace

namespace {

// The watermark's limits on a 720 x 576 frame: the point is held inside the frame, so the size
// always has room, at least one pixel.
TEST(VideoEditRules, WatermarkLimits)
{
    struct PointRow
    {
        double value, extent, held;
    };
    // The point is held from 0 to one below the extent, so 800 becomes 719 and -5 becomes 0; an
    // extent of 0 holds every point at 0.
    for (const PointRow &row : {PointRow{100, 720, 100},
                                PointRow{719, 720, 719},
                                PointRow{800, 720, 719},
                                PointRow{-5, 720, 0},
                                PointRow{3, 0, 0}}) {
        SCOPED_TRACE(row.value);
        EXPECT_DOUBLE_EQ(WatermarkRules::heldPoint(row.value, row.extent), row.held);
    }
    struct SizeRow
    {
        double value, extent, point, size;
    };
    // The size stays from 1 to the room left after the held point: 900 from 100 is kept to 620,
    // and a corner at 800, held to 719, leaves just 1.
    for (const SizeRow &row : {SizeRow{216, 720, 0, 216},
                               SizeRow{-4, 720, 0, 1},
                               SizeRow{0, 720, 0, 1},
                               SizeRow{900, 720, 100, 620},
                               SizeRow{50, 720, 800, 1},
                               SizeRow{50, 720, 719.5, 1}}) {
        SCOPED_TRACE(row.value);
        EXPECT_DOUBLE_EQ(WatermarkRules::clampedSize(row.value, row.extent, row.point), row.size);
    }
    // The room a side has is what the clamp keeps a large value to.
    for (const SizeRow &row : {SizeRow{0, 720, 0, 720},
                               SizeRow{0, 720, 100, 620},
                               SizeRow{0, 720, 800, 1},
                               SizeRow{0, 720, 719.5, 1},
                               SizeRow{0, 576, -20, 576}}) {
        SCOPED_TRACE(row.point);
        EXPECT_DOUBLE_EQ(WatermarkRules::sizeRoom(row.extent, row.point), row.size);
        EXPECT_DOUBLE_EQ(WatermarkRules::clampedSize(1e6, row.extent, row.point), row.size);
    }
}

TEST(VideoEditRules, PictureWellFitsAndShadowPopUps)
{
    // Wide pictures take the width, tall ones the height; small ones are enlarged.
    EXPECT_EQ(MenuPictureShowView::sizeMaxInSourceRect(QSizeF(200, 100), QRectF(10, 5, 100, 100)),
              QRectF(10, 30, 100, 50));
    EXPECT_EQ(MenuPictureShowView::sizeMaxInSourceRect(QSizeF(10, 20), QRectF(0, 0, 100, 100)),
              QRectF(25, 0, 50, 100));
    // A picture with no width fits to an empty rectangle.
    EXPECT_TRUE(
        MenuPictureShowView::sizeMaxInSourceRect(QSizeF(0, 20), QRectF(0, 0, 10, 10)).isEmpty());

    // The width menu and the offset menu have their own titles. A value with no matching item
    // selects index 0, while -0.50001 still finds "-0.5".
    const QStringList widths = SubtitleLookRules::shadowPopTitles(true);
    EXPECT_EQ(widths.at(SubtitleLookRules::shadowPopIndex(widths, 2.0f)), "2");
    EXPECT_EQ(SubtitleLookRules::shadowPopIndex(widths, 2.5f), 0) << "no such item: the first";
    const QStringList offsets = SubtitleLookRules::shadowPopTitles(false);
    EXPECT_EQ(offsets.at(SubtitleLookRules::shadowPopIndex(offsets, 0.5f)), "0.5");
    EXPECT_EQ(offsets.at(SubtitleLookRules::shadowPopIndex(offsets, -0.50001f)), "-0.5");
}

} // namespace
