// A page video's frames at the encoder's size, drawn again only where the page changed: every
// frame must be the one a whole drawing gives, byte for byte, however little was drawn.

#include "Reelsmith/frames/LMBitmapImage.h"
#include "Reelsmith/frames/LMMovieImage.h"
#include "app/production/DVDMenuVideoFrameImage.h"
#include "app/production/MenuFrameScaler.h"
#include "support/AppFakes.h"

#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

using Discwright::MenuFrameScaler;

// A page full of detail (noise), so that any pixel drawn from the wrong place shows.
QImage noisePage(QSize size, quint32 seed)
{
    QImage page(size, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(seed);
    for (int y = 0; y < page.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(page.scanLine(y));
        for (int x = 0; x < page.width(); ++x)
            row[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return page;
}

// The page with rect filled by other noise (a moving picture's next frame).
QImage withPatch(const QImage &page, const QRect &rect, quint32 seed)
{
    QImage changed = page.copy();
    QPainter painter(&changed);
    painter.drawImage(rect.topLeft(), noisePage(rect.size(), seed));
    return changed;
}

QImage drawn(MenuFrameScaler &scaler, const QImage &page, QSize output)
{
    const auto bitmap = LMBitmapImage::imageWithSize(QSizeF(output));
    if (!bitmap || !scaler.draw(page, *bitmap))
        return QImage();
    return bitmap->getCIImage();
}

// The frame as the encoder drew a page picture before: through the frame image, whole.
QImage drawnWhole(const QImage &page, QSize output)
{
    const auto frame = DVDMenuVideoFrameImage::imageWithContent(QSizeF(page.size()), page);
    const auto bitmap = LMBitmapImage::imageWithSize(QSizeF(output));
    const auto image = frame->movieImage();
    if (!bitmap || !image || !image->drawToBitmapImage(*bitmap))
        return QImage();
    return bitmap->getCIImage();
}

TEST(MenuFrameScaler, EachFrameIsTheWholeDrawingWhateverChanged)
{
    app_testing::application();
    struct Row
    {
        const char *name;
        QSize page;
        QSize output;
        QRect patch; // empty: the same page again
    };
    const Row rows[] = {
        {"a 16:9 page, a picture in the middle", {854, 480}, {720, 576}, {300, 120, 200, 110}},
        {"a 16:9 page, a picture at the top left corner", {854, 480}, {720, 576}, {0, 0, 90, 60}},
        {"a 16:9 page, a picture at the bottom right", {854, 480}, {720, 576}, {780, 430, 74, 50}},
        {"a 16:9 page, one pixel", {854, 480}, {720, 576}, {500, 301, 1, 1}},
        {"a 16:9 page, nothing changed", {854, 480}, {720, 576}, {}},
        {"a 16:9 page, everything changed", {854, 480}, {720, 576}, {0, 0, 854, 480}},
        {"a 4:3 page, enlarged both ways", {640, 480}, {720, 576}, {20, 400, 150, 80}},
        {"a page shrunk both ways", {1024, 768}, {720, 576}, {511, 383, 3, 3}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        MenuFrameScaler scaler;
        const QImage first = noisePage(row.page, 1);
        const QImage firstFrame = drawn(scaler, first, row.output);
        ASSERT_FALSE(firstFrame.isNull());
        EXPECT_EQ(scaler.lastDrawnPixels(), qint64(row.output.width()) * row.output.height());
        EXPECT_EQ(firstFrame, drawnWhole(first, row.output));

        QImage page = first;
        for (quint32 step = 2; step < 5; ++step) {
            SCOPED_TRACE(step);
            // The picture moves a little each frame, as a title picture's frames change.
            if (!row.patch.isEmpty())
                page = withPatch(
                    page, row.patch.translated(int(step) % 2, 0).intersected(first.rect()), step);
            const QImage frame = drawn(scaler, page, row.output);
            ASSERT_FALSE(frame.isNull());
            EXPECT_EQ(frame, drawnWhole(page, row.output));
            const qint64 whole = qint64(row.output.width()) * row.output.height();
            const bool small
                = row.patch.width() * row.patch.height() * 4 < row.page.width() * row.page.height();
            if (row.patch.isEmpty()) {
                EXPECT_EQ(scaler.lastDrawnPixels(), 0);
            } else if (small) {
                EXPECT_LT(scaler.lastDrawnPixels(), whole / 2);
            }
        }
    }
}

// The changed part of a page is put into the renderer's byte order by the scaler itself where its
// pixels are opaque ARGB32 and by the image's own conversion elsewhere: a page of another format,
// or a premultiplied one see-through where it changes, gives the frame a whole drawing gives.
TEST(MenuFrameScaler, ChangedPixelsAreTheWholeDrawingWhateverTheirFormat)
{
    app_testing::application();
    struct Row
    {
        const char *name;
        QImage::Format format;
        quint32 alphaMask; // the patch's alpha bits that stay (0xff000000: opaque)
    };
    const Row rows[] = {
        {"premultiplied, opaque", QImage::Format_ARGB32_Premultiplied, 0xff000000u},
        {"premultiplied, see-through in places", QImage::Format_ARGB32_Premultiplied, 0x7f000000u},
        {"straight alpha", QImage::Format_ARGB32, 0xff000000u},
        {"no alpha", QImage::Format_RGB32, 0xff000000u},
        {"another format altogether", QImage::Format_RGBA8888, 0xff000000u},
    };
    const QSize pageSize(854, 480);
    const QSize output(720, 576);
    const QRect patch(300, 120, 200, 110);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        MenuFrameScaler scaler;
        const QImage first = noisePage(pageSize, 11).convertToFormat(row.format);
        ASSERT_EQ(drawn(scaler, first, output), drawnWhole(first, output));
        // Noise whose alpha is cut down on every other row, straight into the page's pixels.
        QImage page = first.copy();
        QRandomGenerator random(12);
        for (int y = patch.top(); y <= patch.bottom(); ++y) {
            auto *line = reinterpret_cast<quint32 *>(page.scanLine(y));
            for (int x = patch.left(); x <= patch.right(); ++x) {
                quint32 pixel = random.generate() | 0xff000000u;
                if (y % 2)
                    pixel &= row.alphaMask | 0x00ffffffu;
                if (row.format == QImage::Format_ARGB32_Premultiplied)
                    pixel = qPremultiply(pixel);
                line[x] = pixel;
            }
        }
        EXPECT_EQ(drawn(scaler, page, output), drawnWhole(page, output));
        EXPECT_LT(scaler.lastDrawnPixels(), qint64(output.width()) * output.height() / 2);
    }
}

TEST(MenuFrameScaler, AnotherPageSizeOrBitmapSizeIsDrawnWhole)
{
    app_testing::application();
    MenuFrameScaler scaler;
    const QImage wide = noisePage({854, 480}, 7);
    ASSERT_FALSE(drawn(scaler, wide, {720, 576}).isNull());
    const QImage narrow = noisePage({640, 480}, 8);
    EXPECT_EQ(drawn(scaler, narrow, {720, 576}), drawnWhole(narrow, {720, 576}));
    EXPECT_EQ(scaler.lastDrawnPixels(), 720 * 576);
    EXPECT_EQ(drawn(scaler, narrow, {720, 480}), drawnWhole(narrow, {720, 480}));
    EXPECT_EQ(scaler.lastDrawnPixels(), 720 * 480);

    // Nothing to draw leaves the bitmap alone and says so.
    const auto bitmap = LMBitmapImage::imageWithSize(QSizeF(720, 576));
    ASSERT_TRUE(bitmap);
    EXPECT_FALSE(scaler.draw(QImage(), *bitmap));
}

TEST(MenuFrameScaler, ChangedRectHoldsEveryDifferingPixel)
{
    const QImage a = noisePage({64, 48}, 3);
    EXPECT_TRUE(MenuFrameScaler::changedRect(a, a.copy()).isEmpty());
    EXPECT_EQ(MenuFrameScaler::changedRect(a, withPatch(a, {5, 7, 3, 2}, 4)), QRect(5, 7, 3, 2));
    QImage twoPlaces = a.copy();
    twoPlaces.setPixel(0, 40, 0xff000000u);
    twoPlaces.setPixel(63, 2, 0xffffffffu);
    EXPECT_EQ(MenuFrameScaler::changedRect(a, twoPlaces), QRect(QPoint(0, 2), QPoint(63, 40)));
    EXPECT_EQ(MenuFrameScaler::changedRect(a, noisePage({32, 48}, 3)), QRect(0, 0, 32, 48));
}

} // namespace
