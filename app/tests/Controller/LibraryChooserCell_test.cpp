// The chooser cells' shared part: where a picture lands, the mark a selected cell wears and that a
// press reaches the member, drawn offscreen.

#include "app/View/MenuEditView/LibraryChooserCell.h"
#include "support/ShellTesting.h"

#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Test double for LibraryChooserCell: the test sets whether the cell counts as selected, and each
// press routed to cellClicked is counted.
class Cell : public LibraryChooserCell
{
public:
    // Read through isSelectedCell on each paint, so changing it between two grabs changes what the
    // second grab draws.
    bool selected = false;
    int clicks = 0;

protected:
    bool isSelectedCell() const override { return selected; }
    void cellClicked() override { ++clicks; }
};

TEST(LibraryChooserCell, PicturesFitInsideTheInsetArea)
{
    // Expected rects keep a 10 px inset on every side. For 200x50 in 90x90 the width is 70 and the
    // height is 70*50/200 = 17.5, centred at y = (90-17.5)/2 = 36.25. For 160x90 in 100x90 the
    // scale is min(80/160, 70/90) = 0.5, giving 80x45 at y = 22.5. The 10x10 picture is enlarged
    // to fill the whole inset area, and a zero-width picture yields an empty rect.
    struct Case
    {
        QSizeF picture;
        QRectF bounds;
        QRectF expected;
    } cases[] = {
        {{200, 50}, {0, 0, 90, 90}, {10, 36.25, 70, 17.5}},
        {{50, 200}, {0, 0, 90, 90}, {36.25, 10, 17.5, 70}},
        {{160, 90}, {0, 0, 100, 90}, {10, 22.5, 80, 45}},
        {{10, 10}, {0, 0, 90, 90}, {10, 10, 70, 70}},
        {{0, 10}, {0, 0, 90, 90}, {}},
    };
    for (const Case &c : cases) {
        const QRectF got = LibraryChooserCell::pictureTarget(c.picture, c.bounds);
        // The picture's width is streamed so a failure names the case.
        EXPECT_NEAR(got.x(), c.expected.x(), 1e-5) << c.picture.width();
        EXPECT_NEAR(got.y(), c.expected.y(), 1e-5) << c.picture.width();
        EXPECT_NEAR(got.width(), c.expected.width(), 1e-5) << c.picture.width();
        EXPECT_NEAR(got.height(), c.expected.height(), 1e-5) << c.picture.width();
    }
    // The mark sits 3 px inside the bounds on each side: 90 - 2*3 = 84.
    EXPECT_EQ(LibraryChooserCell::markRectIn({0, 0, 90, 90}), QRectF(3, 3, 84, 84));
}

TEST(LibraryChooserCell, ASelectedCellWearsTheYellowMarkAndAPressReachesTheMember)
{
    shell_testing::application();
    Cell cell;
    cell.resize(90, 90);
    QImage picture(200, 50, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    cell.setImage(picture);

    // The cell is rendered offscreen. Its centre (45,45) lies inside the fitted band, which runs
    // from y 36.25 to 53.75.
    const QImage plain = cell.grab().toImage();
    EXPECT_EQ(plain.pixelColor(45, 45), QColor(Qt::blue));
    const QColor background = plain.pixelColor(0, 0);
    EXPECT_NE(background, QColor(Qt::blue));
    // y = 20 is above the fitted band, so it shows the background.
    EXPECT_EQ(plain.pixelColor(45, 20), background) << "nothing outside the fitted picture";
    // x = 3 lies on the mark's edge, which a cell that is not selected leaves as background.
    EXPECT_EQ(plain.pixelColor(3, 45), background) << "no mark on a cell not in use";

    cell.selected = true;
    const QImage marked = cell.grab().toImage();
    // Saved in the working directory so the selected look can be inspected.
    marked.save(QStringLiteral("LibraryChooserCell-selected.png"));
    const QColor ring = marked.pixelColor(3, 45);
    EXPECT_GT(ring.red(), 200);
    EXPECT_GT(ring.green(), 200);
    EXPECT_LT(ring.blue(), 60);
    EXPECT_GT(marked.pixelColor(45, 45).blue(), 200)
        << "the mark's faint fill leaves the picture readable";

    QTest::mouseClick(&cell, Qt::LeftButton, Qt::NoModifier, QPoint(45, 45));
    QTest::mouseDClick(&cell, Qt::LeftButton, Qt::NoModifier, QPoint(45, 45));
    // The single click and the double click each reach cellClicked at least once. The test checks
    // "at least" because the double click's events may be counted more than once.
    EXPECT_GE(cell.clicks, 2);
}

} // namespace
