// The small extensions every part of the application leans on: exception containment, guarded
// list access, the pointers the application draws and tinted pictures.

#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/AppExtention/Function/ArrayExtention.h"
#include "app/AppExtention/Function/CursorExtention.h"
#include "app/AppExtention/Function/ImageExtention.h"
#include "app/AppExtention/Function/ObjectExtention.h"
#include "platform/TryBlock.h"
#include "support/AppFakes.h"

#include <QObject>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

// Collects the warnings logged while it lives.
class LogCapture
{
public:
    // The comma operator clears the lines collected earlier, then installs the handler. The
    // previous handler is kept so it can be restored.
    LogCapture() { s_lines.clear(), m_previous = qInstallMessageHandler(&LogCapture::handle); }
    // Only the handler is restored; the collected lines stay readable until the next capture
    // starts.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    static const QStringList &lines() { return s_lines; }

private:
    // The message type is ignored, so debug and info lines are collected as well as warnings.
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        s_lines.append(message);
    }
    // One static list serves the plain-function handler, so two captures alive at once would share
    // it.
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

TEST(ObjectExtention, CaughtExceptionRunsTheCatchBlockOnceAndLogsOnce)
{
    LogCapture log;
    QObject receiver;
    int before = 0, after = 0, caught = 0;
    // With the receiver given, a platform::Exception thrown in the first block is caught. The
    // second block then runs, and one line is logged.
    ObjectExtention::tryBlock(
        &receiver,
        [&] {
            ++before;
            throw platform::Exception("NSInvalidArgumentException", "broken value");
            // This never runs; after staying 0 shows the block was left at the throw.
            ++after;
        },
        [&] { ++caught; });
    EXPECT_EQ(before, 1) << "what ran before the exception stays done";
    EXPECT_EQ(after, 0);
    EXPECT_EQ(caught, 1);
    ASSERT_EQ(log.lines().size(), 1);
    // The line names the receiver as QDebug prints a QObject, with its address, then the
    // exception's name and reason.
    EXPECT_TRUE(log.lines().first().startsWith("tryBlock <QObject: 0x"));
    EXPECT_TRUE(log.lines().first().contains("NSInvalidArgumentException: broken value"));
}

TEST(ObjectExtention, OtherExceptionsPassThrough)
{
    int caught = 0;
    // A std::runtime_error is not a platform::Exception. It leaves tryBlock untouched, the catch
    // block never runs, and a null receiver is accepted.
    EXPECT_THROW(ObjectExtention::tryBlock(
                     nullptr, [] { throw std::runtime_error("not ours"); }, [&] { ++caught; }),
                 std::runtime_error);
    EXPECT_EQ(caught, 0);
}

TEST(ObjectExtention, InstalledForTheWholeProcess)
{
    // After installTryBlock, platform::tryBlock logs a platform::Exception and returns normally
    // instead of passing it on.
    ObjectExtention::installTryBlock();
    LogCapture log;
    bool returned = false;
    platform::tryBlock(nullptr, [] { throw platform::Exception("E", "from an engine"); });
    // Reaching this line shows the exception did not escape.
    returned = true;
    EXPECT_TRUE(returned);
    ASSERT_EQ(log.lines().size(), 1);
    // A null receiver is written as "(null)".
    EXPECT_TRUE(log.lines().first().startsWith("tryBlock (null) E: from an engine"));
    // The handler is cleared so later tests see platform::tryBlock without it.
    platform::setTryBlockHandler({});
}

TEST(ArrayExtention, GuardedAccess)
{
    auto a = std::make_shared<int>(1), b = std::make_shared<int>(2), c = std::make_shared<int>(3);
    // b appears at index 1 and again at index 3.
    const QList<std::shared_ptr<int>> list{a, b, c, b};
    const QList<std::shared_ptr<int>> empty;
    using namespace ArrayExtention;
    EXPECT_EQ(firstObject(empty), nullptr);
    EXPECT_EQ(firstObject(list), a);
    // Index 3 is the last valid index and holds the second b.
    EXPECT_EQ(safeObjectAtIndex(list, 3), b);
    EXPECT_EQ(safeObjectAtIndex(list, 4), nullptr) << "index = count";
    // std::uint64_t(-1) is the largest index. It is out of range, so it gives nullptr rather than
    // wrapping to the end.
    EXPECT_EQ(safeObjectAtIndex(list, std::uint64_t(-1)), nullptr);
    // b's first position is index 1, so the next object is c at index 2 and the previous one is a
    // at index 0.
    EXPECT_EQ(nextObject(list, b), c) << "the first occurrence counts";
    EXPECT_EQ(previousObject(list, b), a);
    // Lookup is by pointer: a new int, whatever its value, is not in the list.
    EXPECT_EQ(nextObject(list, std::shared_ptr<int>(std::make_shared<int>(9))), nullptr);
    EXPECT_EQ(previousObject(list, a), nullptr);
    const QList<std::shared_ptr<int>> last{a, c};
    EXPECT_EQ(nextObject(last, c), nullptr);
    // From a at index 0, an offset of -1 gives index -1 and so nullptr. An offset of +2 reaches c;
    // from c at index 2, -2 reaches a.
    EXPECT_EQ(objectOffset(list, a, -1), nullptr);
    EXPECT_EQ(objectOffset(list, a, 2), c);
    EXPECT_EQ(objectOffset(list, c, -2), a);
    // A null pointer is not found, so even an offset of 0 gives nullptr.
    EXPECT_EQ(objectOffset(list, std::shared_ptr<int>(), 0), nullptr);
}

TEST(CursorExtention, APictureIsHeldAtItsCentre)
{
    // Building cursors and pixmaps needs the application object first.
    app_testing::application();
    struct Row
    {
        const char *name;
        QSize size;
        QPoint hotSpot;
    };
    const QList<Row> rows = {
        {"16 x 16 points", QSize(16, 16), QPoint(8, 8)},
        {"24 x 24 points", QSize(24, 24), QPoint(12, 12)},
        {"wider than tall", QSize(30, 20), QPoint(15, 10)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QImage picture(row.size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(QColor(200, 30, 30));
        const QCursor cursor = CursorExtention::cursorWithImage(picture);
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
        // The hot spot is half the width and half the height: 30 x 20 gives (15, 10).
        EXPECT_EQ(cursor.hotSpot(), row.hotSpot);
        EXPECT_EQ(cursor.pixmap().size(), row.size);
        // The picture's colour reaches the cursor's pixmap unchanged.
        EXPECT_EQ(cursor.pixmap().toImage().pixelColor(1, 1), QColor(200, 30, 30));
    }
    // A null image gives Qt::ArrowCursor instead of a bitmap cursor.
    EXPECT_EQ(CursorExtention::cursorWithImage(QImage()).shape(), Qt::ArrowCursor)
        << "no picture gives the plain arrow";
}

// The share of a picture's opaque pixels within 2 pixels of (x, y).
double inkNear(const QImage &image, int x, int y)
{
    // The 5 x 5 window gives 25 samples. A pixel counts as ink when its alpha is above 128.
    // Callers keep points at least 2 pixels from the edge, so every sample lies inside the
    // picture.
    int ink = 0, all = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx, ++all)
            ink += image.pixelColor(x + dx, y + dy).alpha() > 128 ? 1 : 0;
    // The result runs from 0.0 (no ink) to 1.0 (all 25 samples inked).
    return double(ink) / all;
}

TEST(CursorExtention, TheDiagonalResizeArrowsAreTheLeftRightArrowTurnedEachWay)
{
    app_testing::application();
    ApplicationImage::setResourcesFolder(QStringLiteral(DW_BINARY_DIR "/resources"));
    const QImage arrow = ApplicationImage::imageNamed("resize-left-right-cursor");
    ASSERT_FALSE(arrow.isNull());
    // The picture is 24 x 24, so its centre is (12, 12), the hot spot checked below.
    ASSERT_EQ(arrow.size(), QSize(24, 24));
    // The arrow lies along the middle row: ink at both ends, none above or below its middle.
    EXPECT_GT(inkNear(arrow, 4, 12), 0.5);
    EXPECT_GT(inkNear(arrow, 19, 12), 0.5);
    EXPECT_EQ(inkNear(arrow, 12, 3), 0.0);
    EXPECT_EQ(inkNear(arrow, 12, 20), 0.0);

    struct Row
    {
        const char *name;
        QCursor cursor;
        // Two ends of the diagonal that must carry the arrow, and two of the other that must not.
        QList<QPoint> ink, clear;
    };
    const QList<Row> rows = {
        {"left top to right bottom",
         CursorExtention::resizeLeftTopToRightBottom(),
         {{6, 6}, {17, 17}},
         {{17, 6}, {6, 17}}},
        {"left bottom to right top",
         CursorExtention::resizeLeftBottomToRightTop(),
         {{17, 6}, {6, 17}},
         {{6, 6}, {17, 17}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.cursor.shape(), Qt::BitmapCursor);
        // Both diagonal cursors are held at the centre of the 24 x 24 square.
        EXPECT_EQ(row.cursor.hotSpot(), QPoint(12, 12));
        const QImage turned = row.cursor.pixmap().toImage();
        // The turned arrow must keep the 24 x 24 size, so the sample points of both diagonals fall
        // in the same places.
        ASSERT_EQ(turned.size(), arrow.size()) << "turned within the same square";
        for (const QPoint &point : row.ink)
            EXPECT_GT(inkNear(turned, point.x(), point.y()), 0.5) << point.x() << "," << point.y();
        for (const QPoint &point : row.clear)
            EXPECT_EQ(inkNear(turned, point.x(), point.y()), 0.0) << point.x() << "," << point.y();
    }

    const QImage rotate = ApplicationImage::imageNamed("resize-rotate-cursor");
    ASSERT_FALSE(rotate.isNull());
    // The rotate pointer is its picture as drawn, not turned, with the hot spot at the picture's
    // centre.
    const QCursor rotateCursor = CursorExtention::resizeRotate();
    EXPECT_EQ(rotateCursor.hotSpot(), QPoint(rotate.width() / 2, rotate.height() / 2));
    // Both sides are converted to ARGB32, so a difference in pixel format alone does not fail the
    // comparison.
    EXPECT_EQ(rotateCursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
              rotate.convertToFormat(QImage::Format_ARGB32));

    // Without the pictures the diagonals are the theme's own, and the rotate pointer the arrow.
    QTemporaryDir empty;
    // The empty temporary folder holds no pictures, so each cursor falls back to the shape it
    // would use without one.
    ApplicationImage::setResourcesFolder(empty.path());
    EXPECT_EQ(CursorExtention::resizeLeftTopToRightBottom().shape(), Qt::SizeFDiagCursor);
    EXPECT_EQ(CursorExtention::resizeLeftBottomToRightTop().shape(), Qt::SizeBDiagCursor);
    EXPECT_EQ(CursorExtention::resizeRotate().shape(), Qt::ArrowCursor);
    // Passing an empty string clears the folder set above.
    ApplicationImage::setResourcesFolder(QString());
}

TEST(ImageExtention, TintColoursEveryVisiblePixelAndKeepsTheTransparency)
{
    // One pixel per row below, in a strip.
    struct Row
    {
        const char *name;
        QColor pixel;
        QColor tint;
        QColor expected;
    };
    // Each row's expected colour is the tint laid over the pixel. In the last row, blue at alpha
    // 128 over opaque red gives red 255 x (1 - 128/255) ≈ 127 and blue 255 x 128/255 = 128.
    const QList<Row> rows = {
        {"opaque red takes opaque green", QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 255, 0)},
        {"half-seen blue stays half seen",
         QColor(0, 0, 255, 128),
         QColor(0, 255, 0),
         QColor(0, 255, 0, 128)},
        {"a clear pixel stays clear", QColor(0, 0, 0, 0), QColor(0, 255, 0), QColor(0, 0, 0, 0)},
        {"white on black art becomes the colour too",
         QColor(255, 255, 255),
         QColor(40, 90, 200),
         QColor(40, 90, 200)},
        {"a half-seen colour blends over the pixel",
         QColor(255, 0, 0),
         QColor(0, 0, 255, 128),
         QColor(127, 0, 128)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The whole strip is filled, and only pixel (1, 1) is read back.
        QImage strip(3, 2, QImage::Format_ARGB32);
        strip.fill(row.pixel);
        const QImage tinted = ImageExtention::bwTintedImageWithColor(strip, row.tint);
        ASSERT_EQ(tinted.size(), strip.size());
        const QColor got = tinted.pixelColor(1, 1);
        // Alpha must match exactly, while each colour channel may be off by 2 for rounding.
        EXPECT_EQ(got.alpha(), row.expected.alpha());
        // A fully clear pixel's colour is not compared. For that row the check that the input is
        // left alone is skipped as well.
        if (row.expected.alpha() == 0)
            continue;
        EXPECT_NEAR(got.red(), row.expected.red(), 2);
        EXPECT_NEAR(got.green(), row.expected.green(), 2);
        EXPECT_NEAR(got.blue(), row.expected.blue(), 2);
        EXPECT_EQ(strip.pixelColor(1, 1), row.pixel) << "the picture given is left alone";
    }
    // A null image gives a null result.
    EXPECT_TRUE(ImageExtention::bwTintedImageWithColor(QImage(), Qt::red).isNull());
}

} // namespace
