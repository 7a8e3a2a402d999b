// The editor's fields in top-left coordinates over the clip's upward crop and watermark place:
// the conversion both ways, the maxima worked out where the person types, a height that keeps
// its top, and the limit a typed value must keep.

#include "app/videoeditor/View/FieldCoordinates.h"

#include <gtest/gtest.h>

using namespace FieldCoordinates;

namespace {

const QSizeF kSource(1920, 1080);

TEST(FieldCoordinates, CropFieldsRunDownwardsOverTheUpwardCrop)
{
    // The clip keeps y from the bottom: a crop 100 rows high whose lower edge is 150 rows above
    // the bottom shows Y = 1080 - 250 = 830 from the top.
    EXPECT_EQ(cropFields(QRectF(40, 150, 800, 100), kSource), QRectF(40, 830, 800, 100));
    // Both ways: what the fields show, written back, is the clip's crop again.
    const QRectF crops[] = {QRectF(0, 0, 1920, 1080),
                            QRectF(0, 0, 1920, 900),
                            QRectF(10.5, 20.25, 300, 400),
                            QRectF(1919, 1079, 1, 1)};
    for (const QRectF &crop : crops) {
        const QRectF shown = cropFields(crop, kSource);
        EXPECT_EQ(flipped(shown, kSource.height()), crop);
        EXPECT_EQ(cropWithField(CropY, shown.y(), crop, kSource), crop);
    }
}

TEST(FieldCoordinates, TypedCropFieldsMoveTheEdgesThePersonSees)
{
    // The whole frame: Y = 150 typed takes the picture from row 150 of the top, so the clip's
    // crop keeps the lower 930 rows above its bottom edge.
    const QRectF whole(0, 0, 1920, 1080);
    struct Row
    {
        const char *name;
        CropField field;
        double typed;
        QRectF start;
        QRectF want;
    };
    const Row rows[] = {
        {"Y from the top", CropY, 150, QRectF(0, 0, 1920, 900), QRectF(0, 30, 1920, 900)},
        {"Y of 0 is the top row", CropY, 0, QRectF(0, 0, 1920, 900), QRectF(0, 180, 1920, 900)},
        {"X unchanged by the flip",
         CropX,
         200,
         QRectF(0, 0, 1000, 1080),
         QRectF(200, 0, 1000, 1080)},
        {"Width keeps X", CropWidth, 640, whole, QRectF(0, 0, 640, 1080)},
        // Height keeps the top: the crop showed rows 100..1079 (y up 0, h 980); 500 rows from the
        // top row 100 end at row 599, so the lower edge is 480 rows above the bottom.
        {"Height keeps the top",
         CropHeight,
         500,
         QRectF(0, 0, 1920, 980),
         QRectF(0, 480, 1920, 500)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(cropWithField(row.field, row.typed, row.start, kSource), row.want);
        const QRectF shown = cropFields(row.want, kSource);
        const double values[4] = {shown.x(), shown.y(), shown.width(), shown.height()};
        EXPECT_DOUBLE_EQ(values[row.field], row.typed) << "the field shows what was typed";
    }
}

TEST(FieldCoordinates, CropMaximaInFieldCoordinates)
{
    // Shown as X 100, Y 200 (from the top), 1000 x 600: the clip's y is 1080 - 800 = 280.
    const QRectF crop(100, 280, 1000, 600);
    ASSERT_EQ(cropFields(crop, kSource), QRectF(100, 200, 1000, 600));
    EXPECT_DOUBLE_EQ(cropFieldMaximum(CropX, crop, kSource), 920);
    EXPECT_DOUBLE_EQ(cropFieldMaximum(CropY, crop, kSource), 480);
    EXPECT_DOUBLE_EQ(cropFieldMaximum(CropWidth, crop, kSource), 1820);
    // Down from the top at 200 to the bottom, not up from the clip's y of 280.
    EXPECT_DOUBLE_EQ(cropFieldMaximum(CropHeight, crop, kSource), 880);
    EXPECT_DOUBLE_EQ(cropFieldMaximum(CropX, QRectF(0, 0, 3000, 1080), kSource), 0)
        << "never below 0";
}

TEST(FieldCoordinates, WatermarkPlaceFromTheTop)
{
    // A 216 x 173 watermark at the clip's corner 0, 0 (bottom-left) of a 576-row frame shows
    // Y = 403; typed Y = 0 puts its top on the frame's top.
    EXPECT_DOUBLE_EQ(watermarkFieldY(0, 173, 576), 403);
    EXPECT_DOUBLE_EQ(watermarkPointY(0, 173, 576), 403);
    EXPECT_DOUBLE_EQ(watermarkPointY(watermarkFieldY(37, 173, 576), 173, 576), 37);
    EXPECT_DOUBLE_EQ(watermarkFieldYMaximum(173, 576), 403);
    EXPECT_DOUBLE_EQ(watermarkFieldYMaximum(700, 576), 0);
}

TEST(FieldCoordinates, ATypedValueMustKeepTheLimit)
{
    struct Row
    {
        double typed;
        double maximum;
        bool accepted;
    };
    for (const Row &row : {Row{0, 0, true},
                           Row{1720, 1720, true},
                           Row{1720.0004, 1720, true},
                           Row{1721, 1720, false},
                           Row{200, 0, false},
                           Row{-1, 100, false}}) {
        SCOPED_TRACE(row.typed);
        EXPECT_EQ(fieldAccepts(row.typed, row.maximum), row.accepted);
    }
}

} // namespace
