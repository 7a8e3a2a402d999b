// A clip's thumbnail kept as the bytes of a compressed picture: what it gives back is the same
// pixels at every call, and a picture converted on the calling thread alone is the one Qt's own
// conversion gives.

#include "app/AppExtention/Convert/CompactThumbnail.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// A picture whose every pixel differs from its neighbours, so that a row or a band out of place
// shows.
QImage pattern(QSize size, QImage::Format format)
{
    QImage picture(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int alpha = format == QImage::Format_ARGB32 ? (x * 7 + y * 3) % 256 : 255;
            row[x] = qRgba((x * 5 + y) % 256, (y * 11) % 256, (x ^ y) % 256, alpha);
        }
    }
    // Opaque pictures come from an opaque one: a colour table made from it holds no alpha.
    return format == QImage::Format_ARGB32
               ? picture
               : picture.convertToFormat(QImage::Format_RGB32).convertToFormat(format);
}

TEST(CompactThumbnail, APictureConvertedOnTheCallingThreadIsTheOneQtsConversionGives)
{
    struct Case
    {
        const char *name;
        QSize size;
        QImage::Format from;
        QImage::Format to;
    };
    // 480 x 320 is more pixels than Qt converts where it is asked: the conversion goes by bands.
    const Case cases[] = {
        {"a JPEG read back", QSize(480, 320), QImage::Format_RGB32, QImage::Format_RGB888},
        {"a frame of a clip",
         QSize(480, 320),
         QImage::Format_ARGB32_Premultiplied,
         QImage::Format_RGB888},
        {"a small one", QSize(40, 30), QImage::Format_RGB32, QImage::Format_RGB888},
        {"rows that do not fill the last band",
         QSize(701, 333),
         QImage::Format_RGB32,
         QImage::Format_RGB888},
        {"one with transparency",
         QSize(480, 320),
         QImage::Format_ARGB32,
         QImage::Format_ARGB32_Premultiplied},
        {"a grey one", QSize(480, 320), QImage::Format_Grayscale8, QImage::Format_RGB888},
        {"one of a colour table", QSize(480, 320), QImage::Format_Indexed8, QImage::Format_RGB888},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = pattern(c.size, c.from);
        ASSERT_EQ(picture.format(), c.from);
        const QImage converted = CompactThumbnail::convertedOnThisThread(picture, c.to);
        EXPECT_EQ(converted.format(), c.to);
        EXPECT_EQ(converted, picture.convertToFormat(c.to));
    }
    // One in the format asked for already is handed back as it is, not copied.
    const QImage opaque = pattern(QSize(480, 320), QImage::Format_RGB888);
    EXPECT_EQ(CompactThumbnail::convertedOnThisThread(opaque, QImage::Format_RGB888).cacheKey(),
              opaque.cacheKey());
    EXPECT_TRUE(CompactThumbnail::convertedOnThisThread(QImage(), QImage::Format_RGB888).isNull());
}

TEST(CompactThumbnail, WhatTheBytesGiveBackIsTheSameAtEveryCall)
{
    struct Case
    {
        const char *name;
        QImage::Format from;
        bool opaque;
    };
    // 480 x 320: a JPEG of it reads back at more pixels than Qt converts where it is asked.
    const Case cases[] = {
        {"an opaque still", QImage::Format_RGB888, true},
        {"a still with transparency", QImage::Format_ARGB32, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage shown;
        const CompactThumbnail kept
            = CompactThumbnail::fromPicture(pattern(QSize(480, 320), c.from), &shown);
        ASSERT_FALSE(kept.isNull());
        EXPECT_LT(kept.byteCount(), 480 * 320 * 4);
        const QImage back = kept.picture();
        EXPECT_EQ(back.hasAlphaChannel(), !c.opaque);
        if (c.opaque) {
            EXPECT_EQ(back.format(), QImage::Format_RGB888) << "three bytes a pixel";
        }
        EXPECT_EQ(back, kept.picture());
        EXPECT_EQ(back, shown);
    }
    QImage shown;
    EXPECT_TRUE(CompactThumbnail::fromPicture(QImage(), &shown).isNull());
    EXPECT_TRUE(shown.isNull());
}

} // namespace
