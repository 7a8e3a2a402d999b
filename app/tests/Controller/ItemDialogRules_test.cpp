// The element dialogs' arithmetic without a display: the chooser grid, the zoom about the item's
// centre, the clamps of typed values, the button kinds and modes, and the title looks' frames.

#include "app/Controller/EditControllers/ButtonEditRules.h"
#include "app/Controller/EditControllers/MenuTextStyleGeometry.h"
#include "app/Controller/EditControllers/TitleLookRules.h"

#include <QString>
#include <gtest/gtest.h>

using namespace MenuTextStyleGeometry;

namespace {

// Compares each of the four coordinates within the tolerance, not by exact equality, so values
// worked out in single precision still match the decimal figures written in the rows.
void expectRect(const QRectF &got, const QRectF &expected, double tolerance = 1e-3)
{
    EXPECT_NEAR(got.x(), expected.x(), tolerance);
    EXPECT_NEAR(got.y(), expected.y(), tolerance);
    EXPECT_NEAR(got.width(), expected.width(), tolerance);
    EXPECT_NEAR(got.height(), expected.height(), tolerance);
}

// Each cell is 90 by 90. With width 300, three columns take 270, and the 30 left over is split
// over four gaps, giving 7.5. Four cells then fill two rows, so the height is 2 * 90 + 3 * 5 =
// 195. When the grid is shorter than the visible area, as in the rows with no cells or 400 by 500,
// the document takes the visible height instead.
TEST(ItemDialogRules, ChooserGrid)
{
    // Each row holds the visible area and the number of cells, then what the grid must come out
    // as: columns, rows, horizontal gap and document height.
    struct Row
    {
        const char *name;
        float width, height;
        unsigned cells;
        unsigned columns, rows;
        double gapX;
        double documentHeight;
    } rows[] = {
        {"three columns fit in 300", 300, 150, 4, 3, 2, 7.5, 2 * 90 + 3 * 5},
        {"100 holds one column with 5 on each side", 100, 150, 3, 1, 3, 5, 3 * 90 + 4 * 5},
        {"no cells: as tall as the visible area", 300, 150, 0, 3, 0, 7.5, 150},
        {"a short grid fills the visible area", 400, 500, 2, 4, 1, 8, 500},
        {"an area too narrow for a column still gets one", 60, 100, 2, 1, 2, 5, 2 * 90 + 3 * 5},
    };
    // Every row also checks that the vertical gap stays 5 and that the document is exactly as wide
    // as the visible area, whatever the cell count.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Grid grid = gridFor(row.width, row.height, row.cells);
        EXPECT_EQ(grid.columns, row.columns);
        EXPECT_EQ(grid.rows, row.rows);
        EXPECT_NEAR(grid.gap.width(), row.gapX, 1e-5);
        EXPECT_EQ(grid.gap.height(), 5.0);
        EXPECT_NEAR(grid.documentSize.height(), row.documentHeight, 1e-4);
        EXPECT_EQ(grid.documentSize.width(), row.width);
    }
    // Index 3 in three columns is column 0 of row 1, so x = 7.5 and y = 5 + 90 + 5 = 100. Index 2
    // is column 2 of row 0, so x = 7.5 + 2 * (90 + 7.5) = 202.5 and y = 5.
    const Grid grid = gridFor(300, 150, 4);
    expectRect(rectForSingleTextViewAtIndex(grid, 3), QRectF(7.5, 100, 90, 90));
    expectRect(rectForSingleTextViewAtIndex(grid, 2), QRectF(202.5, 5, 90, 90));
}

// The element's centre is at x 60 and its half-width is 50. Scaling about that centre can grow the
// half-width to 60 before the left edge reaches 0, and 60 / 50 gives the upper limit of 1.2.
TEST(ItemDialogRules, ZoomLimitsAndScaling)
{
    const ZoomRange range = zoomRangeFor(QRectF(10, 10, 100, 50), QRectF(0, 0, 720, 480));
    EXPECT_TRUE(range.enabled);
    EXPECT_NEAR(range.minZoom, 0.3, 1e-6);
    EXPECT_NEAR(range.maxZoom, 1.2, 1e-6) << "the left side binds: (10 + 50) / 50";

    EXPECT_FALSE(zoomRangeFor(QRectF(10, 10, 0, 50), QRectF(0, 0, 720, 480)).enabled)
        << "a zero-size element turns the slider off";
    EXPECT_FALSE(zoomRangeFor(QRectF(10, 10, 40, 0), QRectF(0, 0, 720, 480)).enabled);

    // The expected 150 by 75 is the whole-number part of the old size, 100 by 50, times 1.5, so
    // the fractions of the old size are dropped before scaling, while the centre is still kept.
    const QRectF old(100, 100, 100.7, 50.2);
    const QRectF zoomed = zoomedFrame(old, 1.5f);
    EXPECT_NEAR(zoomed.width(), 150, 1e-4);
    EXPECT_NEAR(zoomed.height(), 75, 1e-4);
    EXPECT_NEAR(zoomed.center().x(), old.center().x(), 1e-4);
    EXPECT_NEAR(zoomed.center().y(), old.center().y(), 1e-4);
    // A factor of one on a frame of whole numbers gives the frame back unchanged.
    expectRect(zoomedFrame(QRectF(0, 0, 80, 40), 1.0f), QRectF(0, 0, 80, 40));
}

// The rows read as clamp ranges: blur to 0..20, offset to -10..10 and rounding to 0..1. Values
// inside a range pass through untouched, such as 0.4 for all three or -0.2 for the offset.
TEST(ItemDialogRules, TypedValuesAreClamped)
{
    struct Row
    {
        double in, blur, offset, rounding;
    } rows[] = {
        {25, 20, 10, 1},
        {-3, 0, -3, 0},
        {12, 12, 10, 1},
        {-15, 0, -10, 0},
        {1.5, 1.5, 1.5, 1},
        {-0.2, 0, -0.2, 0},
        {0.4, 0.4, 0.4, 0.4},
    };
    // The same input goes through all three clamps. The shadow clamps take a float, so the input
    // is narrowed first, while the rounding clamp takes the double as it is.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_NEAR(clampShadowBlur(float(row.in)), row.blur, 1e-6);
        EXPECT_NEAR(clampShadowOffset(float(row.in)), row.offset, 1e-6);
        EXPECT_NEAR(clampRounding(row.in), row.rounding, 1e-6);
    }
}

// Only the name's ending picks the kind: "-pre" gives 1, "-play" 2 and "-next" 3. Any other name
// gives 0, and "pre-Blue" shows that a leading "pre" does not count.
TEST(ItemDialogRules, ButtonKindsAndModes)
{
    struct Row
    {
        const char *name;
        int kind;
    } rows[] = {{"Blue-pre", 1}, {"Blue-play", 2}, {"Blue-next", 3}, {"Blue", 0}, {"pre-Blue", 0}};
    for (const Row &row : rows)
        EXPECT_EQ(ButtonEditRules::buttonType(QString::fromLatin1(row.name)), row.kind) << row.name;

    // Ticking text selects text mode and asks for the current frame to be remembered. Ticking the
    // local image selects local-image mode and clears text, so the two boxes never stay on
    // together. Unticking either one falls back to library mode.
    const auto textOn = ButtonEditRules::textBoxChanged(true);
    EXPECT_EQ(textOn.mode, ButtonEditRules::kModeText);
    EXPECT_TRUE(textOn.rememberFrame);
    EXPECT_FALSE(textOn.useLocalImage);
    const auto textOff = ButtonEditRules::textBoxChanged(false);
    EXPECT_EQ(textOff.mode, ButtonEditRules::kModeLibrary);
    EXPECT_FALSE(textOff.rememberFrame);
    const auto localOn = ButtonEditRules::localImageBoxChanged(true);
    EXPECT_EQ(localOn.mode, ButtonEditRules::kModeLocalImage);
    EXPECT_FALSE(localOn.useText) << "the boxes exclude each other";
    EXPECT_FALSE(localOn.rememberFrame);
    EXPECT_EQ(ButtonEditRules::localImageBoxChanged(false).mode, ButtonEditRules::kModeLibrary);
}

// The kept width 200 is held in both rows. With a ratio of 1.6 the height is 200 / 1.6 = 125,
// while the ratio of 0.5 expects a 200 by 200 square. Both results sit centred on the text's
// centre.
TEST(ItemDialogRules, TitleLookFrames)
{
    const QRectF text(300, 200, 80, 40);
    struct Row
    {
        const char *name;
        double ratio;
        QSizeF size;
    } off[]
        = {{"made wider than tall", 1.6, {200, 125}}, {"made taller than wide", 0.5, {200, 200}}};
    for (const Row &row : off) {
        SCOPED_TRACE(row.name);
        const QRectF got = TitleLookRules::textLookOffFrame(text, QRectF(0, 0, 200, 90), row.ratio);
        EXPECT_NEAR(got.width(), row.size.width(), 1e-6);
        EXPECT_NEAR(got.height(), row.size.height(), 1e-4)
            << "the ratio is taken in single precision";
        EXPECT_NEAR(got.center().x(), text.center().x(), 1e-6);
        EXPECT_NEAR(got.center().y(), text.center().y(), 1e-6);
    }

    const QRectF title(100, 100, 160, 90);
    // A 4:3 frame keeps the width of 160 and takes a height of 160 * 3 / 4 = 120 about the same
    // centre, so y moves from 100 to 145 - 60 = 85.
    const QRectF fourThree = TitleLookRules::frameTemplateFourThree(title);
    expectRect(fourThree, QRectF(100, 85, 160, 120));
    // With the proportion 16/9 the height of 120 is kept and the width becomes 120 * 16 / 9 =
    // 213.333 about the centre. With the proportion 0.75 the rows expect a 160 by 160 square
    // instead.
    const QRectF wide = TitleLookRules::frameTemplateProportion(fourThree, 16.0 / 9.0);
    EXPECT_NEAR(wide.width(), 213.333, 1e-3);
    EXPECT_NEAR(wide.height(), 120, 1e-6);
    EXPECT_NEAR(wide.center().x(), title.center().x(), 1e-6);
    const QRectF square = TitleLookRules::frameTemplateProportion(fourThree, 0.75);
    EXPECT_NEAR(square.width(), 160, 1e-6);
    EXPECT_NEAR(square.height(), 160, 1e-6);
}

} // namespace
