/*
 * Makes offscreen bitmaps whose backing QImage is created lazily, gives a y-up painter over that
 * backing, and reads the pixels back as copies or as raw pixel records. The factories fix the
 * size, and imageWithCGContext also supplies an existing surface. drawInImage first tries to make
 * a context backing and then a representation backing, and the second attempt only acts when the
 * first left none. It then runs the caller's block. m_kind is the shared state. Once it is set,
 * both create functions do nothing, and every reader returns null or empty while it is None.
 */
#include "Reelsmith/frames/LMBitmapImage.h"

#include "Reelsmith/frames/LMDataImage.h"
#include "platform/FitRect.h"

#include <QPainter>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <exception>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace Reelsmith {
Q_LOGGING_CATEGORY(lcBitmap, "discwright.reelsmith.image", QtWarningMsg)
} // namespace Reelsmith

namespace {

// The test is strictly above 0.99, so a side of 0.995 passes. It rounds to one pixel in
// create_cg_context_ref but truncates to zero in create_bitmap_rep.
bool isDrawableSize(const QSizeF &size)
{
    return size.width() > 0.99 && size.height() > 0.99;
}

} // namespace

std::shared_ptr<LMBitmapImage> LMBitmapImage::imageWithSize(const QSizeF &size)
{
    if (!isDrawableSize(size))
        return nullptr;
    return std::make_shared<LMBitmapImage>(size);
}

// The surface keeps its own pixel format. A format that pixelFormatOfImage does not know therefore
// makes getDataImage answer null even though drawing works.
std::shared_ptr<LMBitmapImage> LMBitmapImage::imageWithCGContext(QImage context)
{
    const QSizeF size(context.width(), context.height());
    if (context.isNull() || !isDrawableSize(size))
        return nullptr;
    auto image = std::make_shared<LMBitmapImage>(size);
    image->m_hasAlpha = context.hasAlphaChannel();
    image->m_backing = std::move(context);
    image->m_kind = Backing::Context;
    return image;
}

// The size stays QSizeF(), which is (-1, -1). Both create functions reject it, so drawInImage on
// such a bitmap only logs.
std::shared_ptr<LMBitmapImage> LMBitmapImage::imageWithImage(const QVariant &value)
{
    auto image = std::make_shared<LMBitmapImage>();
    image->m_dataImage = value;
    return image;
}

LMBitmapImage::LMBitmapImage(const QSizeF &size)
    : m_size(size)
{}

QImage *LMBitmapImage::get_cg_context_ref()
{
    return m_kind == Backing::Context ? &m_backing : nullptr;
}

QImage *LMBitmapImage::get_bitmap_rep()
{
    return m_kind == Backing::BitmapRep ? &m_backing : nullptr;
}

// Rounds each side to the nearest pixel, e.g. 719.6 x 480.4 gives 720 x 480. The format follows
// m_hasAlpha at this moment, so setHasAlpha after the first drawing does not change an existing
// backing.
void LMBitmapImage::create_cg_context_ref()
{
    if (m_kind != Backing::None)
        return;
    const int width = int(std::lround(m_size.width()));
    const int height = int(std::lround(m_size.height()));
    if (width < 1 || height < 1)
        return;
    QImage context(width,
                   height,
                   m_hasAlpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBX8888);
    if (context.isNull())
        return;
    // A new drawing surface starts clear: transparent with alpha, black without.
    context.fill(m_hasAlpha ? QColor(Qt::transparent) : QColor(Qt::black));
    m_backing = std::move(context);
    m_kind = Backing::Context;
}

// Truncates instead, e.g. 719.6 x 480.4 gives 719 x 480.
void LMBitmapImage::create_bitmap_rep()
{
    if (m_kind != Backing::None)
        return;
    const int width = int(m_size.width());
    const int height = int(m_size.height());
    if (width < 1 || height < 1)
        return;
    QImage rep(width, height, QImage::Format_RGBA8888);
    if (rep.isNull())
        return;
    rep.fill(Qt::transparent);
    m_backing = std::move(rep);
    m_kind = Backing::BitmapRep;
}

void LMBitmapImage::drawInImage(const std::function<void(QPainter &)> &block)
{
    create_cg_context_ref();
    create_bitmap_rep();
    if (m_kind == Backing::None) {
        qCWarning(Reelsmith::lcBitmap, "draw image empty");
        return;
    }
    QPainter painter(&m_backing);
    if (!painter.isActive()) {
        qCWarning(Reelsmith::lcBitmap, "draw image empty");
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The engine's picture geometry is y-up; this is the one flip between it and the pixels.
    painter.translate(0, m_backing.height());
    painter.scale(1, -1);
    if (block) {
        try {
            block(painter);
        } catch (const std::exception &error) {
            // The painter still ends, so the bitmap stays usable; the drawing is what was done.
            qCWarning(Reelsmith::lcBitmap, "drawing block failed: %s", error.what());
        } catch (...) {
            qCWarning(Reelsmith::lcBitmap, "drawing block failed with an unknown exception");
        }
    }
    painter.end();
}

QImage LMBitmapImage::getCGImageRef() const
{
    if (m_kind == Backing::None)
        return {};
    // A deep copy: a shared copy would make the next drawing detach the backing from the pixels a
    // wrapped surface was made over.
    return m_backing.copy();
}

std::shared_ptr<LMDataImage> LMBitmapImage::getDataImage() const
{
    if (m_kind == Backing::None)
        return nullptr;
    return getDataImageFromCGImage(m_backing);
}

// The format check comes first, so any image that pixelFormatOfImage does not know gives null
// without a record. Formats the switch does not list keep straight alpha.
std::shared_ptr<LMDataImage> LMBitmapImage::getDataImageFromCGImage(const QImage &image)
{
    const int32_t format = pixelFormatOfImage(image);
    if (format == AV_PIX_FMT_NONE || image.isNull())
        return nullptr;
    LMAlphaType alpha = LMAlphaType::Straight;
    switch (image.format()) {
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_ARGB32_Premultiplied:
        alpha = LMAlphaType::Premultiplied;
        break;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGB32:
        alpha = LMAlphaType::None;
        break;
    default:
        break;
    }
    auto record = LMDataImage::create();
    record->format = format;
    record->alpha = alpha;
    record->duration = 100;
    record->width = image.width();
    record->height = image.height();
    // The stride is the image's own bytesPerLine, padding included. The byte copy of sizeInBytes
    // keeps that row layout.
    record->bytes_per_row = int32_t(image.bytesPerLine());
    record->setBytesCopy(image.constBits(), size_t(image.sizeInBytes()));
    return record;
}

void LMBitmapImage::drawImageInRect(QPainter &painter, const QImage &image, const QRectF &rect)
{
    if (image.isNull() || rect.isEmpty())
        return;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    // A negative m22 means the painter is flipped, as drawInImage sets it up. The mirror maps y to
    // top + bottom - y, so for a rect from 10 to 110 the row at 10 goes to 110. restore undoes it.
    if (painter.worldTransform().m22() < 0) {
        // Mirror the rectangle onto itself so the picture's first row lands at its top.
        painter.translate(0, rect.top() + rect.bottom());
        painter.scale(1, -1);
    }
    painter.drawImage(rect, image);
    painter.restore();
}

void LMBitmapImage::drawImageInRect(QPainter &painter,
                                    const LMBitmapImage &image,
                                    const QRectF &rect)
{
    // Draws a snapshot copy. A bitmap without backing yields a null image, so nothing is drawn.
    drawImageInRect(painter, image.getCGImageRef(), rect);
}

QRectF LMBitmapImage::scaleRectIn(const QRectF &rect, const QRectF &bounds)
{
    return platform::scaleRectIn(rect, bounds);
}

QRectF LMBitmapImage::scaleRectFull(const QRectF &rect, const QRectF &bounds)
{
    return platform::scaleRectFull(rect, bounds);
}

int32_t LMBitmapImage::pixelFormatOfImage(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGBX8888:
        // RGBX reports the same format as RGBA because its padding byte sits where alpha would be.
        return AV_PIX_FMT_RGBA;
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGB32:
        // A native-endian 0xAARRGGBB word.
        return AV_PIX_FMT_RGB32;
    default:
        return AV_PIX_FMT_NONE;
    }
}
