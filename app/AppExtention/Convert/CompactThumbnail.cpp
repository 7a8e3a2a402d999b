#include "app/AppExtention/Convert/CompactThumbnail.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <cstring>

namespace {

// A still of a video frame at 480 x 320 at most: at this quality its JPEG is some 10 to 40 KB,
// and what it loses lies below what a menu element a few hundred pixels wide can show.
constexpr int kJpegQuality = 92;

// Qt converts a picture of fewer pixels than this where it is asked; a larger one it splits
// over its shared thread pool (twice 65536 pixels make two parts).
constexpr qsizetype kPixelsConvertedInPlace = 2 * 65536 - 1;

bool opaque(const QImage &picture)
{
    // A clip's still comes without an alpha channel unless its frame had one.
    return !picture.hasAlphaChannel();
}

// picture in format, converted on this thread: band by band, each small enough that Qt converts
// it here. The pixels are the ones convertToFormat gives, which converts each pixel on its own.
QImage convertedHere(const QImage &picture, QImage::Format format)
{
    if (picture.isNull() || picture.format() == format)
        return picture;
    const int width = picture.width();
    const int height = picture.height();
    if (qsizetype(width) * height <= kPixelsConvertedInPlace)
        return picture.convertToFormat(format);
    QImage converted(picture.size(), format);
    if (converted.isNull())
        return QImage();
    converted.setDevicePixelRatio(picture.devicePixelRatio());
    converted.setColorSpace(picture.colorSpace());
    const int rowsPerBand = std::max(1, int(kPixelsConvertedInPlace / std::max(1, width)));
    const qsizetype rowBytes = qsizetype(width) * converted.depth() / 8;
    for (int top = 0; top < height; top += rowsPerBand) {
        const int rows = std::min(rowsPerBand, height - top);
        // The band reads the picture's own rows; no copy of them is made.
        const QImage band(
            picture.constScanLine(top), width, rows, picture.bytesPerLine(), picture.format());
        QImage part = band;
        if (picture.format() == QImage::Format_Indexed8 || picture.format() == QImage::Format_Mono
            || picture.format() == QImage::Format_MonoLSB)
            part.setColorTable(picture.colorTable());
        part = part.convertToFormat(format);
        if (part.isNull())
            return QImage();
        for (int row = 0; row < rows; ++row)
            std::memcpy(converted.scanLine(top + row), part.constScanLine(row), size_t(rowBytes));
    }
    return converted;
}

} // namespace

CompactThumbnail CompactThumbnail::fromPicture(const QImage &picture, QImage *shown)
{
    CompactThumbnail kept;
    if (picture.isNull()) {
        if (shown)
            *shown = QImage();
        return kept;
    }
    const bool jpeg = opaque(picture);
    QBuffer buffer(&kept.m_bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, jpeg ? "jpg" : "png");
    if (jpeg)
        writer.setQuality(kJpegQuality);
    if (!writer.write(picture)) {
        // Kept as it is: a picture that cannot be written is shown unchanged.
        kept.m_bytes.clear();
        if (shown)
            *shown = picture;
        return kept;
    }
    buffer.close();
    if (shown)
        *shown = kept.picture();
    return kept;
}

QImage CompactThumbnail::picture() const
{
    if (m_bytes.isEmpty())
        return QImage();
    QImage picture;
    if (!picture.loadFromData(m_bytes))
        return QImage();
    // A JPEG reads back at four bytes a pixel; the main thread reads a dropped copy's thumbnail
    // back while it paints.
    if (!picture.hasAlphaChannel() && picture.format() != QImage::Format_RGB888)
        return convertedHere(picture, QImage::Format_RGB888);
    return picture;
}

QImage CompactThumbnail::convertedOnThisThread(const QImage &picture, QImage::Format format)
{
    return convertedHere(picture, format);
}
