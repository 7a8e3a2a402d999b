#include "Reelsmith/detail/FrameScaler.h"

#include "Reelsmith/detail/PlaneHalver.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace Reelsmith::detail {

namespace {

void keepPlanes(void *, uint8_t *) {}

// Planes in a frame whose buffer frees nothing. sws_scale_frame takes a reference to each frame,
// and a reference to a frame without a buffer copies the source's planes, or gives the
// destination new ones that the caller never sees.
FramePtr borrowingView(
    int width, int height, int format, uint8_t *const data[], const int linesize[], int planes)
{
    FramePtr view = makeFrame();
    if (!view)
        return {};
    view->width = width;
    view->height = height;
    view->format = format;
    std::copy_n(data, planes, view->data);
    std::copy_n(linesize, planes, view->linesize);
    const size_t size = size_t(std::abs(linesize[0])) * size_t(height);
    view->buf[0] = av_buffer_create(data[0], size, keepPlanes, nullptr, 0);
    if (!view->buf[0])
        return {};
    return view;
}

// The same planes as frame's.
FramePtr borrowingView(const AVFrame *frame)
{
    return borrowingView(frame->width,
                         frame->height,
                         frame->format,
                         frame->data,
                         frame->linesize,
                         AV_NUM_DATA_POINTERS);
}

bool hasPixels(const AVFrame *frame)
{
    return frame && frame->data[0] && frame->width > 0 && frame->height > 0;
}

} // namespace

FrameScaler::FrameScaler(int threads)
    : m_threads(std::max(threads, 1))
{}

FrameScaler::~FrameScaler() = default;

void FrameScaler::setThreads(int threads)
{
    setOptions(threads, m_sharpResize);
}

void FrameScaler::setOptions(int threads, bool sharpResize)
{
    threads = std::max(threads, 1);
    if (threads == m_threads && sharpResize == m_sharpResize)
        return;
    m_threads = threads;
    m_sharpResize = sharpResize;
    m_context.reset();
    m_second.reset();
    m_middle.reset();
    m_halvings = {};
    for (auto &halved : m_halved)
        halved.reset();
}

int FrameScaler::writerThreads()
{
    // A 720x576 page from RGBA to 4:2:0 took about 0.85 ms on one thread and 0.35 to 0.45 ms on
    // three or four, beside 1 to 2.5 ms for its MPEG-2 encode; more threads gained nothing
    // measurable, and a production's other jobs need the cores.
    const int cores = int(std::thread::hardware_concurrency());
    return std::clamp(cores / 2, 1, 4);
}

int FrameScaler::middleFormat(const Shape &shape)
{
    // A resize into packed RGB from YUV whose chroma is shared by two pixels across: libswscale
    // would write every two pixels with one chroma value, which smears colour edges, or (asked
    // for each pixel's own) take a slow path. Resized into full-resolution 4:4:4 first, the
    // chroma is filtered like the picture, and the conversion to RGB is a plain one. A 4:4:4
    // source takes the same two steps: resized straight into RGB it takes that slow path too.
    const bool resized = shape.srcWidth != shape.dstWidth || shape.srcHeight != shape.dstHeight;
    const AVPixFmtDescriptor *to = av_pix_fmt_desc_get(AVPixelFormat(shape.dstFormat));
    if (!resized || !to || !(to->flags & AV_PIX_FMT_FLAG_RGB)
        || (to->flags & AV_PIX_FMT_FLAG_PLANAR))
        return AV_PIX_FMT_NONE;
    if (shape.srcFormat == AV_PIX_FMT_YUV444P || shape.srcFormat == AV_PIX_FMT_YUVJ444P)
        return shape.srcFormat;
    const AVPixFmtDescriptor *from = av_pix_fmt_desc_get(AVPixelFormat(shape.srcFormat));
    if (!from || from->log2_chroma_w == 0 || from->nb_components < 3
        || (from->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_ALPHA | AV_PIX_FMT_FLAG_PAL))
        || from->comp[0].depth != 8)
        return AV_PIX_FMT_NONE;
    return shape.srcFormat == AV_PIX_FMT_YUVJ420P || shape.srcFormat == AV_PIX_FMT_YUVJ422P
               ? AV_PIX_FMT_YUVJ444P
               : AV_PIX_FMT_YUV444P;
}

SwsContextPtr FrameScaler::makeContext(
    int srcWidth, int srcHeight, int srcFormat, int dstWidth, int dstHeight, int dstFormat) const
{
    // At the same size only the chroma is filtered, where bilinear is as good and cheaper. A
    // resize is the picture's only resample when a frame is converted at the size it is shown:
    // bicubic, whose support widens when shrinking, keeps it sharp without aliasing. A cheap
    // resize stays bilinear.
    const bool resized = srcWidth != dstWidth || srcHeight != dstHeight;
    SwsContextPtr context(sws_alloc_context());
    if (!context)
        return {};
    void *options = context.get();
    if (av_opt_set_int(options, "srcw", srcWidth, 0) < 0
        || av_opt_set_int(options, "srch", srcHeight, 0) < 0
        || av_opt_set_pixel_fmt(options, "src_format", AVPixelFormat(srcFormat), 0) < 0
        || av_opt_set_int(options, "dstw", dstWidth, 0) < 0
        || av_opt_set_int(options, "dsth", dstHeight, 0) < 0
        || av_opt_set_pixel_fmt(options, "dst_format", AVPixelFormat(dstFormat), 0) < 0
        || av_opt_set_int(
               options, "sws_flags", resized && m_sharpResize ? SWS_BICUBIC : SWS_BILINEAR, 0)
               < 0
        || av_opt_set_int(options, "threads", m_threads, 0) < 0)
        return {};
    if (sws_init_context(context.get(), nullptr, nullptr) < 0)
        return {};
    return context;
}

FrameScaler::Halvings FrameScaler::halvings(const Shape &shape) const
{
    // A shrink to a third or less on both axes: the bicubic resize reads every source sample with
    // a support that grows with the ratio, and most of them are the luma's. With the luma halved
    // it reads a third of them; the chroma already has the halved size, and keeps all of its
    // detail in the 4:4:4 picture the two make. A full-HD frame to a phone picture's size took
    // 1.8 ms on one thread, and 1.3 ms so.
    //
    // Halved again while a third or less is left: a 4K frame drawn as a menu picture of 320x180
    // is a shrink of twelve, where the resize's support spans some fifty source samples on each
    // axis; three halvings leave it a shrink of one and a half. The chroma is halved once less
    // than the luma and joins it as 4:4:4. On one thread, a 4K frame into such an RGBA picture
    // took 4.3 to 4.5 ms halved once and 3.5 ms halved three times (thread CPU time, busy
    // machine): the halvings read the frame once, at memory speed, and the rest is small.
    //
    // A cheap resize (one bilinear step, straight into RGB) gains nothing from a single halving:
    // the step is faster than any from 4:4:4. Halved twice or more it stays 4:2:0, its chroma
    // halved with its luma, and still takes its one step from there: the same 4K frame took 3.2
    // to 3.8 ms in the one step and 3.0 to 3.2 ms halved three times first, the bilinear step's
    // support being as wide as the shrink.
    constexpr int kMostHalvings = 3;
    if (shape.srcFormat != AV_PIX_FMT_YUV420P && shape.srcFormat != AV_PIX_FMT_YUVJ420P)
        return {};
    const int dstWidth = std::max(shape.dstWidth, 1);
    const int dstHeight = std::max(shape.dstHeight, 1);
    int count = 0;
    for (int width = shape.srcWidth, height = shape.srcHeight;
         count < kMostHalvings && width >= 3 * dstWidth && height >= 3 * dstHeight;
         width = halvedSide(width), height = halvedSide(height))
        ++count;
    const bool full = shape.srcFormat == AV_PIX_FMT_YUVJ420P;
    if (m_sharpResize && count > 0)
        return {count, count - 1, full ? AV_PIX_FMT_YUVJ444P : AV_PIX_FMT_YUV444P};
    if (!m_sharpResize && count > 1)
        return {count, count, full ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P};
    return {};
}

bool FrameScaler::prepare(const Shape &shape)
{
    if (m_context && shape == m_shape)
        return true;
    m_context.reset();
    m_second.reset();
    m_middle.reset();
    m_halvings = halvings(shape);
    for (auto &halved : m_halved)
        halved.reset();
    Shape from = shape;
    if (m_halvings.luma > 0) {
        for (int plane = 0; plane < 3; ++plane) {
            int width = plane == 0 ? shape.srcWidth : halvedSide(shape.srcWidth);
            int height = plane == 0 ? shape.srcHeight : halvedSide(shape.srcHeight);
            const int times = plane == 0 ? m_halvings.luma : m_halvings.chroma;
            if (times == 0)
                continue;
            for (int step = 0; step < times; ++step) {
                width = halvedSide(width);
                height = halvedSide(height);
            }
            FramePtr halved = makeFrame();
            if (!halved)
                return false;
            halved->width = width;
            halved->height = height;
            halved->format = AV_PIX_FMT_GRAY8;
            if (av_frame_get_buffer(halved.get(), 0) < 0)
                return false;
            m_halved[plane] = std::move(halved);
        }
        from.srcWidth = m_halved[0]->width;
        from.srcHeight = m_halved[0]->height;
        from.srcFormat = m_halvings.format;
    }
    const int middle = m_sharpResize ? middleFormat(from) : AV_PIX_FMT_NONE;
    if (middle == AV_PIX_FMT_NONE) {
        m_context = makeContext(from.srcWidth,
                                from.srcHeight,
                                from.srcFormat,
                                from.dstWidth,
                                from.dstHeight,
                                from.dstFormat);
    } else {
        m_middle = makeFrame();
        if (!m_middle)
            return false;
        m_middle->width = from.dstWidth;
        m_middle->height = from.dstHeight;
        m_middle->format = middle;
        if (av_frame_get_buffer(m_middle.get(), 0) < 0)
            return false;
        m_context = makeContext(
            from.srcWidth, from.srcHeight, from.srcFormat, from.dstWidth, from.dstHeight, middle);
        m_second = makeContext(
            from.dstWidth, from.dstHeight, middle, from.dstWidth, from.dstHeight, from.dstFormat);
        if (!m_second)
            m_context.reset();
    }
    if (!m_context)
        return false;
    m_shape = shape;
    return true;
}

bool FrameScaler::scale(const AVFrame *src, AVFrame *dst)
{
    if (!hasPixels(src) || !sws_isSupportedInput(AVPixelFormat(src->format)))
        return false;
    if (!hasPixels(dst) || !sws_isSupportedOutput(AVPixelFormat(dst->format)))
        return false;
    if (!prepare({src->width, src->height, src->format, dst->width, dst->height, dst->format}))
        return false;
    FramePtr srcView;
    if (!src->buf[0]) {
        srcView = borrowingView(src);
        if (!srcView)
            return false;
    }
    FramePtr dstView;
    if (!dst->buf[0]) {
        dstView = borrowingView(dst);
        if (!dstView)
            return false;
    }
    const AVFrame *from = srcView ? srcView.get() : src;
    AVFrame *to = dstView ? dstView.get() : dst;
    FramePtr halved;
    if (m_halvings.luma > 0) {
        // Each plane halved its times over; a plane halved no times is the source's own.
        uint8_t *data[3];
        int linesize[3];
        for (int plane = 0; plane < 3; ++plane) {
            const AVFrame *own = m_halved[plane].get();
            if (!own) {
                data[plane] = src->data[plane];
                linesize[plane] = src->linesize[plane];
                continue;
            }
            halvePlaneRepeatedly(src->data[plane],
                                 src->linesize[plane],
                                 plane == 0 ? src->width : halvedSide(src->width),
                                 plane == 0 ? src->height : halvedSide(src->height),
                                 plane == 0 ? m_halvings.luma : m_halvings.chroma,
                                 own->data[0],
                                 own->linesize[0],
                                 m_halvingRows);
            data[plane] = own->data[0];
            linesize[plane] = own->linesize[0];
        }
        halved = borrowingView(
            m_halved[0]->width, m_halved[0]->height, m_halvings.format, data, linesize, 3);
        if (!halved)
            return false;
        from = halved.get();
    }
    if (!m_middle)
        return sws_scale_frame(m_context.get(), to, from) >= 0;
    return sws_scale_frame(m_context.get(), m_middle.get(), from) >= 0
           && sws_scale_frame(m_second.get(), to, m_middle.get()) >= 0;
}

} // namespace Reelsmith::detail
