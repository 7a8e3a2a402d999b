// The encoder's colour conversion alone: a 720x576 RGBA page to the MPEG-2 encoder's 4:2:0, as
// the writing thread converts every menu and title picture. Ours is the engine's scaler at the
// writer's thread count; the reference is one libswscale context on one thread (sws_scale), as
// the engine converted before. Beside them, each thread count from 1 to 8, and the MPEG-2 encode
// of the same picture that the conversion shares the writing thread with.
//
// Milliseconds a frame are the median of several rounds over the clock; on a shared machine they
// are rough.
//
//     discwright-bench-colour-conversion

#include "Reelsmith/detail/FrameScaler.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

using Reelsmith::detail::FramePtr;
using Reelsmith::detail::FrameScaler;

constexpr int kWidth = 720;
constexpr int kHeight = 576;
constexpr int kFrames = 200;
constexpr int kRounds = 5;

FramePtr frameOf(AVPixelFormat format)
{
    FramePtr frame = Reelsmith::detail::makeFrame();
    frame->width = kWidth;
    frame->height = kHeight;
    frame->format = format;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return {};
    return frame;
}

// A page-like picture: gradients with a little noise.
void paint(AVFrame *frame, int seed)
{
    uint32_t state = uint32_t(seed);
    for (int y = 0; y < frame->height; ++y) {
        uint8_t *row = frame->data[0] + ptrdiff_t(y) * frame->linesize[0];
        for (int x = 0; x < frame->width; ++x) {
            state = state * 1664525u + 1013904223u;
            row[4 * x] = uint8_t(x / 3 + seed);
            row[4 * x + 1] = uint8_t(y / 3 + (state >> 29));
            row[4 * x + 2] = uint8_t((x + y) / 6);
            row[4 * x + 3] = 255;
        }
    }
}

// Median milliseconds a frame of work over kFrames frames.
double msPerFrame(const std::function<void()> &work)
{
    std::vector<double> rounds;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kFrames; ++i)
            work();
        rounds.push_back(double(clock.nsecsElapsed()) / 1e6 / kFrames);
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

// The MPEG-2 encode as the movie output opens it for a DVD stream (FFmpeg's own threads).
double encodeMs(AVFrame *picture)
{
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
    AVCodecContext *context = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!context)
        return 0;
    context->width = kWidth;
    context->height = kHeight;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->time_base = {1, 25};
    context->bit_rate = 6000000;
    context->rc_max_rate = 9000000;
    context->rc_buffer_size = 1835008;
    context->gop_size = 15;
    context->max_b_frames = 2;
    context->thread_count = 0;
    AVPacket *packet = av_packet_alloc();
    double ms = 0;
    if (packet && avcodec_open2(context, codec, nullptr) >= 0) {
        int64_t pts = 0;
        ms = msPerFrame([&] {
            picture->pts = pts++;
            avcodec_send_frame(context, picture);
            while (avcodec_receive_packet(context, packet) >= 0)
                av_packet_unref(packet);
        });
    }
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return ms;
}

} // namespace

int main()
{
    const FramePtr page = frameOf(AV_PIX_FMT_RGBA);
    const FramePtr yuv = frameOf(AV_PIX_FMT_YUV420P);
    if (!page || !yuv) {
        std::fprintf(stderr, "out of memory\n");
        return 1;
    }
    paint(page.get(), 1);

    SwsContext *single = sws_getCachedContext(nullptr,
                                              kWidth,
                                              kHeight,
                                              AV_PIX_FMT_RGBA,
                                              kWidth,
                                              kHeight,
                                              AV_PIX_FMT_YUV420P,
                                              SWS_BILINEAR,
                                              nullptr,
                                              nullptr,
                                              nullptr);
    if (!single) {
        std::fprintf(stderr, "no scaler context\n");
        return 1;
    }
    const double reference = msPerFrame([&] {
        sws_scale(single, page->data, page->linesize, 0, kHeight, yuv->data, yuv->linesize);
    });
    sws_freeContext(single);

    for (int threads = 1; threads <= 8; ++threads) {
        FrameScaler scaler(threads);
        const double ms = msPerFrame([&] { scaler.scale(page.get(), yuv.get()); });
        std::printf("colour conversion %dx%d RGBA to 4:2:0, %d thread%s: %.3f ms\n",
                    kWidth,
                    kHeight,
                    threads,
                    threads == 1 ? "" : "s",
                    ms);
    }
    std::printf("MPEG-2 encode of the converted picture: %.3f ms (shared machine: rough figures)\n",
                encodeMs(yuv.get()));

    FrameScaler writer(FrameScaler::writerThreads());
    const double ours = msPerFrame([&] { writer.scale(page.get(), yuv.get()); });
    std::printf("bench colour-conversion: ours %.3f ms, reference %.3f ms, ratio %.2f\n",
                ours,
                reference,
                ours / reference);
    return 0;
}
