#include "Reelsmith/detail/FrameScaler.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace Reelsmith::detail {

namespace {

void keepPlanes(void *, uint8_t *) {}

// The same planes in a frame whose buffer frees nothing. sws_scale_frame takes a reference to
// each frame, and a reference to a frame without a buffer copies the source's planes, or gives
// the destination new ones that the caller never sees.
FramePtr borrowingView(const AVFrame *frame)
{
    FramePtr view = makeFrame();
    if (!view)
        return {};
    view->width = frame->width;
    view->height = frame->height;
    view->format = frame->format;
    std::memcpy(view->data, frame->data, sizeof view->data);
    std::memcpy(view->linesize, frame->linesize, sizeof view->linesize);
    const size_t size = size_t(std::abs(frame->linesize[0])) * size_t(frame->height);
    view->buf[0] = av_buffer_create(frame->data[0], size, keepPlanes, nullptr, 0);
    if (!view->buf[0])
        return {};
    return view;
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

int FrameScaler::writerThreads()
{
    // A 720x576 page from RGBA to 4:2:0 took about 0.85 ms on one thread and 0.35 to 0.45 ms on
    // three or four, beside 1 to 2.5 ms for its MPEG-2 encode; more threads gained nothing
    // measurable, and a production's other jobs need the cores.
    const int cores = int(std::thread::hardware_concurrency());
    return std::clamp(cores / 2, 1, 4);
}

SwsContextPtr FrameScaler::makeContext(const Shape &shape) const
{
    SwsContextPtr context(sws_alloc_context());
    if (!context)
        return {};
    void *options = context.get();
    if (av_opt_set_int(options, "srcw", shape.srcWidth, 0) < 0
        || av_opt_set_int(options, "srch", shape.srcHeight, 0) < 0
        || av_opt_set_pixel_fmt(options, "src_format", AVPixelFormat(shape.srcFormat), 0) < 0
        || av_opt_set_int(options, "dstw", shape.dstWidth, 0) < 0
        || av_opt_set_int(options, "dsth", shape.dstHeight, 0) < 0
        || av_opt_set_pixel_fmt(options, "dst_format", AVPixelFormat(shape.dstFormat), 0) < 0
        || av_opt_set_int(options, "sws_flags", SWS_BILINEAR, 0) < 0
        || av_opt_set_int(options, "threads", m_threads, 0) < 0)
        return {};
    if (sws_init_context(context.get(), nullptr, nullptr) < 0)
        return {};
    return context;
}

bool FrameScaler::scale(const AVFrame *src, AVFrame *dst)
{
    if (!hasPixels(src) || !sws_isSupportedInput(AVPixelFormat(src->format)))
        return false;
    if (!hasPixels(dst) || !sws_isSupportedOutput(AVPixelFormat(dst->format)))
        return false;
    const Shape shape{src->width, src->height, src->format, dst->width, dst->height, dst->format};
    if (!m_context || !(shape == m_shape)) {
        m_context.reset();
        m_context = makeContext(shape);
        if (!m_context)
            return false;
        m_shape = shape;
    }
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
    return sws_scale_frame(
               m_context.get(), dstView ? dstView.get() : dst, srcView ? srcView.get() : src)
           >= 0;
}

} // namespace Reelsmith::detail
