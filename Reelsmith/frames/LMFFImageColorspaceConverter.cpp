/*
 * Turns each picture an encoder is fed (a decoded frame, raw packed bytes, a drawing surface, a
 * bitmap or a QImage) into one output frame of the set format and size. Every entry point ends in
 * convertFrame. At its first call it allocates the output buffer from outputFormat, and it reuses
 * that buffer afterwards unless the encoder still references it. Opaque RGBA of exactly the output
 * size bound for YUV 4:2:0 goes through rgbaToYuv420; everything else, and any picture
 * rgbaToYuv420 declines, goes to the libswscale scaler. Images are first painted onto a surface
 * the converter makes once, unless a bitmap already matches the output and is opaque.
 */
#include "Reelsmith/frames/LMFFImageColorspaceConverter.h"

#include "Reelsmith/detail/PictureHandOver.h"
#include "Reelsmith/detail/RgbaToYuv420.h"
#include "Reelsmith/frames/LMBitmapImage.h"

#include <QPainter>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/pixfmt.h>
}

// The output starts as RGBA 0 x 0, so convertFrame does nothing until setOutputFormat gives it a
// size.
LMFFImageColorspaceConverter::LMFFImageColorspaceConverter(int threads)
    : m_outputFormat{AV_PIX_FMT_RGBA, 0, 0}
    , m_outputFrame(Reelsmith::detail::makeFrame())
    , m_scaler(threads)
{}

LMFFImageColorspaceConverter::~LMFFImageColorspaceConverter() = default;

LMFFVideoFormat LMFFImageColorspaceConverter::outputFormat() const
{
    // The format is the only state guarded here, so it may be set from a thread other than the
    // converting one.
    std::lock_guard guard(m_formatLock);
    return m_outputFormat;
}

void LMFFImageColorspaceConverter::setOutputFormat(const LMFFVideoFormat &format)
{
    std::lock_guard guard(m_formatLock);
    m_outputFormat = format;
}

AVFrame *LMFFImageColorspaceConverter::outputFrame() const
{
    return m_outputFrame.get();
}

bool LMFFImageColorspaceConverter::isOutputEmpty() const
{
    return !m_outputAllocated;
}

void LMFFImageColorspaceConverter::convertFrame(const AVFrame *frame)
{
    // makeFrame may have failed at construction; every conversion is then a no-op.
    if (!m_outputFrame)
        return;
    // The encoder may still hold the last picture (a reference kept for a frame it has not coded
    // yet): the next one goes into a buffer of its own rather than over it.
    if (m_outputAllocated && !av_frame_is_writable(m_outputFrame.get())) {
        // The geometry is saved because av_frame_unref resets the frame's fields, while
        // av_frame_get_buffer needs width, height and format to size the replacement buffer.
        const int width = m_outputFrame->width, height = m_outputFrame->height;
        const int format = m_outputFrame->format;
        av_frame_unref(m_outputFrame.get());
        m_outputFrame->width = width;
        m_outputFrame->height = height;
        m_outputFrame->format = format;
        if (av_frame_get_buffer(m_outputFrame.get(), 16) < 0) {
            // With the flag cleared, the next call allocates afresh from outputFormat; this call
            // converts nothing.
            m_outputAllocated = false;
            return;
        }
    }
    // Reached only for a buffer that already held a picture, just before it is written again.
    if (m_outputAllocated)
        Reelsmith::detail::pictureReclaimed(m_outputFrame.get());
    // Reached at the first call or after a failed reallocation. The format is read only here, so a
    // later setOutputFormat does not resize an output that is already allocated.
    if (!m_outputAllocated) {
        const LMFFVideoFormat format = outputFormat();
        // pix_fmt < 0 rejects AV_PIX_FMT_NONE (-1).
        if (format.width <= 0 || format.height <= 0 || format.pix_fmt < 0)
            return;
        m_outputFrame->width = format.width;
        m_outputFrame->height = format.height;
        m_outputFrame->format = format.pix_fmt;
        // Rows aligned to 16 bytes for the scaler's vector code.
        if (av_frame_get_buffer(m_outputFrame.get(), 16) < 0)
            return;
        m_outputAllocated = true;
    }
    AVFrame *out = m_outputFrame.get();
    // A packed RGBA or RGB0 source at exactly the output size into YUV420P: for example, 720 x 576
    // RGBA into a 720 x 576 YUV420P output. When rgbaToYuv420 returns false, the scaler converts
    // instead.
    if ((frame->format == AV_PIX_FMT_RGBA || frame->format == AV_PIX_FMT_RGB0)
        && out->format == AV_PIX_FMT_YUV420P && frame->width == out->width
        && frame->height == out->height && frame->data[0]
        && Reelsmith::detail::rgbaToYuv420(frame->data[0],
                                           frame->linesize[0],
                                           frame->width,
                                           frame->height,
                                           {out->data[0],
                                            out->data[1],
                                            out->data[2],
                                            out->linesize[0],
                                            out->linesize[1],
                                            out->linesize[2]},
                                           m_fieldsApart))
        return;
    // Any other case, including every resize, is converted by libswscale to the output frame's
    // size and format.
    m_scaler.scale(frame, out);
}

void LMFFImageColorspaceConverter::convertBytesFormat(const uint8_t *bytes, int32_t pixFmt)
{
    const LMFFVideoFormat format = outputFormat();
    // The bytes are read as rows of the output size with alignment 1: RGBA at 720 x 576 means rows
    // of exactly 2880 bytes, with no padding.
    if (!bytes || format.width <= 0 || format.height <= 0 || pixFmt < 0)
        return;
    // The borrowed frame only points into bytes, which must stay valid until convertFrame returns.
    const Reelsmith::detail::BorrowedFramePtr frame = Reelsmith::detail::makeBorrowedFrame();
    if (!frame)
        return;
    frame->width = format.width;
    frame->height = format.height;
    frame->format = pixFmt;
    if (av_image_fill_arrays(frame->data,
                             frame->linesize,
                             bytes,
                             AVPixelFormat(pixFmt),
                             format.width,
                             format.height,
                             1)
        >= 0)
        convertFrame(frame.get());
}

void LMFFImageColorspaceConverter::convertContext(const QImage &context)
{
    if (context.isNull())
        return;
    // The surface's own size, stride and byte order are used: reading it as rows of the output
    // size would run past a smaller surface's pixels.
    QImage source = context;
    int32_t pixFmt = LMBitmapImage::pixelFormatOfImage(source);
    // pixelFormatOfImage gives AV_PIX_FMT_NONE for layouts it does not map; those are converted to
    // RGBA8888 first, at the cost of one copy.
    if (pixFmt == AV_PIX_FMT_NONE) {
        source = context.convertToFormat(QImage::Format_RGBA8888);
        pixFmt = AV_PIX_FMT_RGBA;
    }
    const Reelsmith::detail::BorrowedFramePtr frame = Reelsmith::detail::makeBorrowedFrame();
    if (!frame)
        return;
    frame->width = source.width();
    frame->height = source.height();
    frame->format = pixFmt;
    // The frame borrows source's pixels, which live until this function returns, which is after
    // convertFrame.
    frame->data[0] = const_cast<uint8_t *>(source.constBits());
    frame->linesize[0] = int(source.bytesPerLine());
    convertFrame(frame.get());
}

QImage LMFFImageColorspaceConverter::createCGContext() const
{
    const LMFFVideoFormat format = outputFormat();
    if (format.width <= 0 || format.height <= 0)
        return {};
    // RGBX has no alpha, so coversEveryPixel counts this surface as opaque. The black fill gives
    // any area a picture leaves uncovered a defined colour.
    QImage context(format.width, format.height, QImage::Format_RGBX8888);
    context.fill(Qt::black);
    return context;
}

void LMFFImageColorspaceConverter::createContext()
{
    // Made at most once; its size is fixed by the output format at that moment.
    if (m_context.isNull())
        m_context = createCGContext();
}

namespace {

// True when painting picture over an opaque surface of its own size leaves the picture's colours
// alone: a surface without alpha, or one whose every pixel is opaque.
bool coversEveryPixel(const QImage &picture)
{
    // Only 32-bit RGBA layouts are scanned; every other format counts as not covering.
    switch (picture.format()) {
    case QImage::Format_RGBX8888:
        return true;
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        break;
    default:
        return false;
    }
    // The alpha bytes of each row (byte 3 of every 4) are ANDed together, so the result stays 255
    // only when every alpha is 255. A single pixel with alpha 254 leaves 254, and the scan stops
    // at that row.
    for (int y = 0; y < picture.height(); ++y) {
        const uint8_t *p = picture.constScanLine(y);
        uint8_t all = 255;
        for (int x = 0; x < picture.width(); ++x)
            all &= p[x * 4 + 3];
        if (all != 255)
            return false;
    }
    return true;
}

} // namespace

void LMFFImageColorspaceConverter::convertBitmapImage(const LMBitmapImage &image)
{
    // A composed frame usually is such a picture: painting it onto the surface would copy it
    // twice (a snapshot, then the paint) for the same bytes. The surface is then never made: a
    // page-size picture held by every running conversion for nothing.
    const LMFFVideoFormat format = outputFormat();
    // The shortcut needs a backing QImage, a usable output size, an exact size match and full
    // opacity; otherwise the bitmap is painted onto the surface.
    if (const QImage *own = image.backing(); own && format.width > 0 && format.height > 0
                                             && own->size() == QSize(format.width, format.height)
                                             && coversEveryPixel(*own)) {
        convertContext(*own);
        return;
    }
    createContext();
    if (m_context.isNull())
        return;
    const QImage picture = image.getCGImageRef();
    if (picture.isNull())
        return;
    {
        // The painter is scoped so that it ends before the surface is converted.
        QPainter painter(&m_context);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(m_context.rect()), picture);
    }
    convertContext(m_context);
}

void LMFFImageColorspaceConverter::convertImage(const QImage &image)
{
    createContext();
    if (m_context.isNull())
        return;
    drawImageTo(image, &m_context);
    convertContext(m_context);
}

void LMFFImageColorspaceConverter::drawImageTo(const QImage &image, QImage *context)
{
    if (!context || context->width() < 1 || context->height() < 1)
        return;
    // The surface is moved into the wrapper to be drawn with its placement rect, then moved back
    // into context.
    auto wrapper = LMBitmapImage::imageWithCGContext(std::move(*context));
    if (!wrapper)
        return;
    wrapper->drawInImage([&](QPainter &painter) {
        LMBitmapImage::drawImageInRect(painter, image, wrapper->drawRect());
    });
    *context = std::move(*wrapper->get_cg_context_ref());
}

QImage LMFFImageColorspaceConverter::outputImage() const
{
    if (!m_outputAllocated)
        return {};
    // copy() detaches the result from the frame's buffer, so it stays valid after the next
    // conversion writes or replaces that buffer.
    return QImage(m_outputFrame->data[0],
                  m_outputFrame->width,
                  m_outputFrame->height,
                  m_outputFrame->linesize[0],
                  QImage::Format_RGBA8888)
        .copy();
}
