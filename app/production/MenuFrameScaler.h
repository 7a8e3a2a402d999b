#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QtGlobal>

class LMBitmapImage;

namespace Discwright {

/**
 * A page video's pictures drawn at an encoder's frame size, one frame after another. Between two
 * frames of a menu only its moving title pictures change, so each new page picture is compared
 * with the one before and only the part of the frame that the changed pixels reach through the
 * resampling filter is drawn again; the rest of the frame before is kept. The frame is the same,
 * byte for byte, as one drawn whole: each output pixel is a function of the page picture and its
 * own position alone.
 *
 * Owned by the page video while it exports. One thread at a time (the encoder's).
 */
class MenuFrameScaler
{
public:
    // Draws page (an opaque page picture) stretched over the whole of bitmap. False (the bitmap
    // untouched) when the page is null or the bitmap cannot be drawn into as RGBA.
    bool draw(const QImage &page, LMBitmapImage &bitmap);
    // Output pixels the last draw resampled (the whole frame on the first, none when nothing
    // changed).
    qint64 lastDrawnPixels() const { return m_lastDrawnPixels; }

    // The smallest rectangle holding every pixel where a and b differ; empty when they are equal,
    // the whole of b when their sizes or formats differ.
    static QRect changedRect(const QImage &a, const QImage &b);
    // The pixels of a frame of outputSize whose resampling filter reads a pixel of changed, a
    // rectangle of a page picture of pageSize stretched over the frame (both top row first).
    static QRect reachedRect(const QRect &changed, const QSize &pageSize, const QSize &outputSize);

private:
    // Puts part of content into the page picture, in the renderer's byte order, on the calling
    // thread: the image's own conversion of a part that large went to the shared thread pool of
    // the window system's drawing for every frame, beside the page's element threads.
    void copyToPage(const QImage &content, const QRect &part);

    // The page picture the frame shows as it was given, the same in the renderer's byte order,
    // and that frame.
    QImage m_content;
    QImage m_page;
    QImage m_frame;
    qint64 m_lastDrawnPixels = 0;
};

} // namespace Discwright
