#pragma once

#include "Reelsmith/LMTypes.h"
#include "Reelsmith/detail/FFmpegPointers.h"
#include "Reelsmith/detail/FrameScaler.h"

#include <QImage>
#include <mutex>

class LMBitmapImage;

/**
 * Converts every picture an encoder writes into one output pixel format and size, through
 * libswscale (bilinear, bicubic when resizing), in the scaler's slice threads. An opaque RGBA
 * picture of the output's own even size into 4:2:0 (every page and composed frame of a disc) goes
 * through the engine's own conversion instead (detail/RgbaToYuv420.h), on the calling thread.
 * The output frame's buffer is allocated at the first conversion and kept: set outputFormat once,
 * before the first frame. One thread at a time (the writing thread).
 */
class LMFFImageColorspaceConverter
{
public:
    /** threads: the scaler's slice threads; the output bytes are the same for any count. */
    explicit LMFFImageColorspaceConverter(int threads
                                          = Reelsmith::detail::FrameScaler::writerThreads());
    ~LMFFImageColorspaceConverter();
    LMFFImageColorspaceConverter(const LMFFImageColorspaceConverter &) = delete;
    LMFFImageColorspaceConverter &operator=(const LMFFImageColorspaceConverter &) = delete;

    /** AV_PIX_FMT_RGBA, 0 x 0 until set. */
    LMFFVideoFormat outputFormat() const;
    void setOutputFormat(const LMFFVideoFormat &format);

    /**
     * The pictures converted from now on are interlaced: RGBA is made 4:2:0 with each chroma
     * sample from lines of one field (RgbaToYuv420.h), so that no colour of one moment bleeds
     * into the other field. Off at creation.
     */
    bool fieldsApart() const { return m_fieldsApart; }
    void setFieldsApart(bool apart) { m_fieldsApart = apart; }

    /** The held output frame; its planes are empty until the first conversion. */
    AVFrame *outputFrame() const;
    bool isOutputEmpty() const;

    /**
     * Scales frame into the output frame. With an output width or height of 0 nothing happens;
     * a frame the scaler cannot read leaves the previous output in place.
     */
    void convertFrame(const AVFrame *frame);
    /** Wraps packed pixels of the output size in the given AVPixelFormat and converts them. */
    void convertBytesFormat(const uint8_t *bytes, int32_t pixFmt);
    /**
     * Converts a drawing surface (scaled to the output size). 32-bit surfaces are read in their
     * own byte order; any other depth is first converted to RGBA.
     */
    void convertContext(const QImage &context);
    /** A new RGBX surface of the output size; the caller owns it. */
    QImage createCGContext() const;
    /** Makes this converter's own surface once. */
    void createContext();
    /**
     * Draws the bitmap over the whole of the converter's surface, then converts that surface. A
     * bitmap of the surface's size that covers every pixel is converted as it stands (the same
     * bytes, two copies fewer).
     */
    void convertBitmapImage(const LMBitmapImage &image);
    /** Draws the image into the converter's surface, then converts that surface. */
    void convertImage(const QImage &image);
    /** Draws image into the whole of context (upright); a null context draws nothing. */
    static void drawImageTo(const QImage &image, QImage *context);

    /**
     * The output picture as a non-premultiplied RGBA image (a copy), or a null image while the
     * output is empty. Meaningful only for a packed 32-bit RGBA output format.
     */
    QImage outputImage() const;

private:
    mutable std::mutex m_formatLock;
    LMFFVideoFormat m_outputFormat;
    Reelsmith::detail::FramePtr m_outputFrame; // its buffer is reference-counted, freed with it
    bool m_outputAllocated = false;
    bool m_fieldsApart = false;
    QImage m_context;
    Reelsmith::detail::FrameScaler m_scaler;
};
