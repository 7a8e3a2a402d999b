#include "app/production/MenuFrameScaler.h"

#include "Reelsmith/frames/LMBitmapImage.h"
#include "Reelsmith/imaging/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace Discwright {

namespace {

// One axis of reachedRect: the output indices whose filter taps can read a source index in
// [first, last], for a source of sourceLength stretched over outputLength.
std::pair<int, int> reachedSpan(int first, int last, int sourceLength, int outputLength)
{
    const double scale = double(outputLength) / double(sourceLength);
    // The resampler reads 2 source pixels either side of a centre, widened by the shrink factor;
    // one more either side covers its rounding of where the taps start.
    const double support = 2.0 * std::max(1.0, 1.0 / scale) + 1.0;
    // Output i is centred on source index (i + 0.5) / scale - 0.5.
    const int lo = int(std::floor((first - support + 0.5) * scale - 0.5)) - 1;
    const int hi = int(std::ceil((last + support + 0.5) * scale - 0.5)) + 1;
    return {std::max(0, lo), std::min(outputLength - 1, hi)};
}

} // namespace

QRect MenuFrameScaler::changedRect(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.format() != b.format() || a.depth() != 32)
        return b.rect();
    if (a.constBits() == b.constBits())
        return {};
    const int width = b.width();
    const size_t rowBytes = size_t(width) * 4;
    int top = -1, bottom = -1, left = width, right = -1;
    for (int y = 0; y < b.height(); ++y) {
        const auto *rowA = reinterpret_cast<const uint32_t *>(a.constScanLine(y));
        const auto *rowB = reinterpret_cast<const uint32_t *>(b.constScanLine(y));
        if (std::memcmp(rowA, rowB, rowBytes) == 0)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        // Only the columns outside those known to differ already need looking at.
        int x = 0;
        while (x < left && rowA[x] == rowB[x])
            ++x;
        left = std::min(left, x);
        x = width - 1;
        while (x > right && rowA[x] == rowB[x])
            --x;
        right = std::max(right, x);
    }
    if (top < 0)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QRect MenuFrameScaler::reachedRect(const QRect &changed,
                                   const QSize &pageSize,
                                   const QSize &outputSize)
{
    if (changed.isEmpty() || pageSize.isEmpty() || outputSize.isEmpty())
        return {};
    const auto [left, right]
        = reachedSpan(changed.left(), changed.right(), pageSize.width(), outputSize.width());
    const auto [top, bottom]
        = reachedSpan(changed.top(), changed.bottom(), pageSize.height(), outputSize.height());
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void MenuFrameScaler::copyToPage(const QImage &content, const QRect &part)
{
    // An opaque pixel of a premultiplied or straight ARGB32 page is the same in RGBX8888 with
    // its red and blue swapped; anything else is left to the image's own conversion, row by row.
    const bool argb = content.format() == QImage::Format_ARGB32_Premultiplied
                      || content.format() == QImage::Format_ARGB32
                      || content.format() == QImage::Format_RGB32;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        const auto *from = reinterpret_cast<const quint32 *>(content.constScanLine(y)) + part.x();
        auto *to = reinterpret_cast<quint32 *>(m_page.scanLine(y)) + part.x();
        bool swapped = argb && Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
        for (int x = 0; swapped && x < part.width(); ++x) {
            const quint32 pixel = from[x];
            if (content.format() != QImage::Format_RGB32 && (pixel >> 24) != 0xffu) {
                swapped = false;
                break;
            }
            to[x] = 0xff000000u | ((pixel & 0xffu) << 16) | (pixel & 0xff00u)
                    | ((pixel >> 16) & 0xffu);
        }
        if (swapped)
            continue;
        const QImage row = QImage(reinterpret_cast<const uchar *>(from),
                                  part.width(),
                                  1,
                                  content.bytesPerLine(),
                                  content.format())
                               .convertToFormat(QImage::Format_RGBX8888);
        std::memcpy(to, row.constScanLine(0), size_t(part.width()) * 4);
    }
}

bool MenuFrameScaler::draw(const QImage &content, LMBitmapImage &bitmap)
{
    m_lastDrawnPixels = 0;
    if (content.isNull())
        return false;
    if (bitmap.is_context_empty())
        bitmap.create_cg_context_ref();
    QImage *surface = bitmap.get_cg_context_ref();
    if (!surface)
        surface = bitmap.get_bitmap_rep();
    if (!surface || surface->isNull() || surface->depth() != 32
        || LMBitmapImage::pixelFormatOfImage(*surface) != AV_PIX_FMT_RGBA)
        return false;
    QRect redraw;
    if (m_frame.size() != surface->size() || m_frame.format() != surface->format()
        || m_content.size() != content.size() || m_content.format() != content.format()) {
        // The page's pixels in the renderer's byte order (for an opaque page premultiplied and
        // straight alike), converted once here and then only where they change.
        m_page = content.convertToFormat(QImage::Format_RGBX8888);
        m_frame = QImage(surface->size(), surface->format());
        if (m_page.isNull() || m_frame.isNull()) {
            m_page = m_frame = m_content = QImage();
            return false;
        }
        redraw = m_frame.rect();
    } else {
        const QRect changed = changedRect(m_content, content);
        if (!changed.isEmpty())
            copyToPage(content, changed);
        redraw = reachedRect(changed, m_page.size(), m_frame.size());
    }
    m_content = content;
    const QImage &page = m_page;

    if (!redraw.isEmpty()) {
        // The page's bytes stay alive (and unchanged) with the picture while it is rendered.
        auto keep = std::make_shared<const QImage>(page);
        const auto picture
            = Reelsmith::imaging::Image::fromBuffer(
                  keep->constBits(), keep->width(), keep->height(), keep->bytesPerLine(), keep)
                  .scaled(double(m_frame.width()) / page.width(),
                          double(m_frame.height()) / page.height());
        // The renderer's region is y-up: its lowest row is counted from the frame's bottom.
        const QRect region(
            redraw.x(), m_frame.height() - 1 - redraw.bottom(), redraw.width(), redraw.height());
        uint8_t *at = m_frame.bits() + qsizetype(redraw.y()) * m_frame.bytesPerLine()
                      + qsizetype(redraw.x()) * 4;
        if (!Reelsmith::imaging::render(picture, region, at, m_frame.bytesPerLine())) {
            m_page = m_frame = m_content = QImage();
            return false;
        }
        m_lastDrawnPixels = qint64(redraw.width()) * redraw.height();
    }

    if (surface->bytesPerLine() == m_frame.bytesPerLine()) {
        std::memcpy(surface->bits(), m_frame.constBits(), size_t(m_frame.sizeInBytes()));
    } else {
        const size_t rowBytes = size_t(m_frame.width()) * 4;
        for (int y = 0; y < m_frame.height(); ++y)
            std::memcpy(surface->scanLine(y), m_frame.constScanLine(y), rowBytes);
    }
    return true;
}

} // namespace Discwright
