/*
 * Scales a decoded picture into an even-aligned rectangle of an 8-bit planar 4:2:0 picture, turned
 * by quarter turns, and paints the rest black. evenPlaceIn snaps a fractional rectangle to the
 * even grid that place requires, so that each chroma plane covers exactly half. An unturned
 * picture is scaled straight into the destination's planes. A turned one is scaled upright into
 * m_upright, which is kept between calls, and then turnPlane copies each plane into place.
 */
#include "Reelsmith/detail/FramePlacer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
}

namespace Reelsmith::detail {

namespace {

// Samples are moved in square tiles, so that the rows written and the columns read stay in the
// cache while a tile is turned.
constexpr int kTile = 32;

// Rows above or below inside are filled whole; the other rows get only their left and right
// margins. inside must lie within the plane.
void fillOutside(uint8_t *plane, int stride, int width, int height, const QRect &inside, uint8_t v)
{
    for (int y = 0; y < height; ++y) {
        uint8_t *row = plane + ptrdiff_t(y) * stride;
        if (y < inside.top() || y > inside.bottom()) {
            std::memset(row, v, size_t(width));
            continue;
        }
        std::memset(row, v, size_t(inside.left()));
        std::memset(row + inside.right() + 1, v, size_t(width - inside.right() - 1));
    }
}

} // namespace

void turnPlane(const uint8_t *src,
               int srcStride,
               int width,
               int height,
               uint8_t *dst,
               int dstStride,
               int quarterTurns)
{
    if (width < 1 || height < 1)
        return;
    // Folds any count into 0..3: -1 becomes 3, and 5 becomes 1.
    const int turns = ((quarterTurns % 4) + 4) % 4;
    if (turns == 0) {
        for (int y = 0; y < height; ++y)
            std::memcpy(
                dst + ptrdiff_t(y) * dstStride, src + ptrdiff_t(y) * srcStride, size_t(width));
        return;
    }
    for (int ty = 0; ty < height; ty += kTile) {
        const int yEnd = std::min(height, ty + kTile);
        for (int tx = 0; tx < width; tx += kTile) {
            const int xEnd = std::min(width, tx + kTile);
            for (int y = ty; y < yEnd; ++y) {
                const uint8_t *row = src + ptrdiff_t(y) * srcStride;
                switch (turns) {
                // The output is height wide and width tall. With width 4 and height 2, source
                // (0,0) lands in row 0, column 1, the top-right corner.
                case 1: // (x, y) to (height - 1 - y, x)
                    for (int x = tx; x < xEnd; ++x)
                        dst[ptrdiff_t(x) * dstStride + (height - 1 - y)] = row[x];
                    break;
                case 2: { // (x, y) to (width - 1 - x, height - 1 - y)
                    // out points at the last sample of the mirrored row, so out[-x] walks
                    // leftwards as x grows.
                    uint8_t *out = dst + ptrdiff_t(height - 1 - y) * dstStride + (width - 1);
                    for (int x = tx; x < xEnd; ++x)
                        out[-x] = row[x];
                    break;
                }
                // Three turns: source (0,0) lands in row width-1, column 0, the bottom-left
                // corner.
                default: // (x, y) to (y, width - 1 - x)
                    for (int x = tx; x < xEnd; ++x)
                        dst[ptrdiff_t(width - 1 - x) * dstStride + y] = row[x];
                    break;
                }
            }
        }
    }
}

QRect evenPlaceIn(const QRectF &rect, const QSize &frameSize)
{
    if (!rect.isValid() || frameSize.width() < 2 || frameSize.height() < 2)
        return {};
    // Rounds to the nearest even number: 5.0 halves to 2.5, lround gives 3, so the result is 6,
    // while 4.9 gives 4.
    const auto even = [](double v) { return 2 * int(std::lround(v / 2)); };
    // An odd frame size is cut down to even, so a 721-wide frame bounds the rectangle at 720.
    const int right = frameSize.width() & ~1;
    const int bottom = frameSize.height() & ~1;
    const int x0 = std::clamp(even(rect.left()), 0, right);
    const int y0 = std::clamp(even(rect.top()), 0, bottom);
    const int x1 = std::clamp(even(rect.right()), 0, right);
    const int y1 = std::clamp(even(rect.bottom()), 0, bottom);
    // Edges that meet after snapping give an empty rectangle, which place refuses.
    if (x1 <= x0 || y1 <= y0)
        return {};
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

FramePlacer::FramePlacer(int threads)
    : m_scaler(threads)
{}

// place halves every coordinate for planes 1 and 2, which holds only for these three-plane 4:2:0
// formats.
bool FramePlacer::placesInto(int format)
{
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

bool FramePlacer::place(const AVFrame *src, int quarterTurns, const QRect &place, AVFrame *dst)
{
    if (!src || !src->data[0] || !dst || !dst->data[0] || !placesInto(dst->format))
        return false;
    // Even origin and size keep the chroma rectangle exactly half the luma one.
    if (place.isEmpty() || !QRect(0, 0, dst->width, dst->height).contains(place)
        || (place.x() | place.y() | place.width() | place.height()) & 1)
        return false;
    const int turns = ((quarterTurns % 4) + 4) % 4;
    const bool turned = turns % 2 != 0;
    // The upright picture has the place's sides swapped when turned an odd number of times: a
    // 400x300 place with one turn is scaled to 300x400 and then turned.
    const int width = turned ? place.height() : place.width();
    const int height = turned ? place.width() : place.height();

    // The picture goes straight into its place when it is not turned; otherwise into a picture
    // of its own, turned from there.
    FramePtr target = makeFrame();
    if (!target)
        return false;
    if (turns == 0) {
        // target only points into dst at the place's corner, with chroma offsets halved, so the
        // scaler writes the destination directly.
        target->width = width;
        target->height = height;
        target->format = dst->format;
        for (int plane = 0; plane < 3; ++plane) {
            const int shift = plane == 0 ? 0 : 1;
            target->data[plane] = dst->data[plane]
                                  + ptrdiff_t(place.y() >> shift) * dst->linesize[plane]
                                  + (place.x() >> shift);
            target->linesize[plane] = dst->linesize[plane];
        }
    } else {
        // The upright buffer is kept while its size and format match, and is reallocated
        // otherwise.
        if (!m_upright || m_upright->width != width || m_upright->height != height
            || m_upright->format != dst->format) {
            m_upright = makeFrame();
            if (!m_upright)
                return false;
            m_upright->width = width;
            m_upright->height = height;
            m_upright->format = dst->format;
            if (av_frame_get_buffer(m_upright.get(), 0) < 0) {
                m_upright.reset();
                return false;
            }
        }
        // Borrowed, so that the scaler writes the kept planes rather than new ones.
        target->width = width;
        target->height = height;
        target->format = dst->format;
        std::memcpy(target->data, m_upright->data, sizeof target->data);
        std::memcpy(target->linesize, m_upright->linesize, sizeof target->linesize);
    }
    if (!m_scaler.scale(src, target.get()))
        return false;

    // Luma black is 0 in full range (YUVJ) and 16 in limited range; the chroma value of 128 is
    // neutral.
    const uint8_t black = dst->format == AV_PIX_FMT_YUVJ420P ? 0 : 16;
    for (int plane = 0; plane < 3; ++plane) {
        const int shift = plane == 0 ? 0 : 1;
        const QRect inside(place.x() >> shift,
                           place.y() >> shift,
                           place.width() >> shift,
                           place.height() >> shift);
        // Chroma sizes round up, so a 721-wide picture has 361-wide chroma planes.
        fillOutside(dst->data[plane],
                    dst->linesize[plane],
                    (dst->width + shift) >> shift,
                    (dst->height + shift) >> shift,
                    inside,
                    plane == 0 ? black : 128);
        if (turns != 0)
            turnPlane(m_upright->data[plane],
                      m_upright->linesize[plane],
                      width >> shift,
                      height >> shift,
                      dst->data[plane] + ptrdiff_t(inside.y()) * dst->linesize[plane] + inside.x(),
                      dst->linesize[plane],
                      turns);
    }
    return true;
}

} // namespace Reelsmith::detail
