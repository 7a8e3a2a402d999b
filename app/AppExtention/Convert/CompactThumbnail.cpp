#include "app/AppExtention/Convert/CompactThumbnail.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

namespace {

// A still of a video frame at 480 x 320 at most: at this quality its JPEG is some 10 to 40 KB,
// and what it loses lies below what a menu element a few hundred pixels wide can show.
constexpr int kJpegQuality = 92;

bool opaque(const QImage &picture)
{
    // A clip's still comes without an alpha channel unless its frame had one.
    return !picture.hasAlphaChannel();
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
    if (!picture.hasAlphaChannel() && picture.format() != QImage::Format_RGB888)
        return picture.convertToFormat(QImage::Format_RGB888);
    return picture;
}
