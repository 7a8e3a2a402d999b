// The encoder's colour conversion alone: a 720x576 RGBA page to the MPEG-2 encoder's 4:2:0, as
// the writing thread converts every menu and title picture. Ours is the encoder's converter; the
// reference is one libswscale context on one thread (sws_scale), as the engine converted before.
// Beside them, libswscale through the engine's scaler at each thread count from 1 to 8, and the
// MPEG-2 encode of the same picture that the conversion shares the writing thread with. Quality is
// the PSNR of each side's planes against the exact conversion (BT.601, limited range, each chroma
// sample the mean of its two by two pixels), worked out in floating point.
//
// Milliseconds a frame are the median of several rounds over the clock; on a shared machine they
// are rough.
//
//     discwright-bench-colour-conversion

#include "Reelsmith/detail/FrameScaler.h"
#include "Reelsmith/frames/LMFFImageColorspaceConverter.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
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

// PSNR (dB) of the three planes of yuv against the exact conversion of rgba.
double psnrAgainstExact(const AVFrame *rgba, const AVFrame *yuv)
{
    const auto pixel = [&](int x, int y, int c) {
        return double(rgba->data[0][ptrdiff_t(y) * rgba->linesize[0] + x * 4 + c]);
    };
    double squares = 0;
    long count = 0;
    const auto add = [&](double exact, uint8_t got) {
        const double e = std::clamp(std::round(exact), 0.0, 255.0) - got;
        squares += e * e;
        ++count;
    };
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            add(16
                    + (0.299 * pixel(x, y, 0) + 0.587 * pixel(x, y, 1) + 0.114 * pixel(x, y, 2))
                          * 219 / 255,
                yuv->data[0][ptrdiff_t(y) * yuv->linesize[0] + x]);
    for (int y = 0; y < kHeight / 2; ++y)
        for (int x = 0; x < kWidth / 2; ++x) {
            double rgb[3] = {0, 0, 0};
            for (int c = 0; c < 3; ++c)
                rgb[c] = (pixel(2 * x, 2 * y, c) + pixel(2 * x + 1, 2 * y, c)
                          + pixel(2 * x, 2 * y + 1, c) + pixel(2 * x + 1, 2 * y + 1, c))
                         / 4;
            const double scale = 224.0 / 255;
            add(128 + (-0.168736 * rgb[0] - 0.331264 * rgb[1] + 0.5 * rgb[2]) * scale,
                yuv->data[1][ptrdiff_t(y) * yuv->linesize[1] + x]);
            add(128 + (0.5 * rgb[0] - 0.418688 * rgb[1] - 0.081312 * rgb[2]) * scale,
                yuv->data[2][ptrdiff_t(y) * yuv->linesize[2] + x]);
        }
    const double mse = squares / double(std::max(count, 1L));
    return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0;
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
        std::printf("libswscale %dx%d RGBA to 4:2:0, %d thread%s: %.3f ms\n",
                    kWidth,
                    kHeight,
                    threads,
                    threads == 1 ? "" : "s",
                    ms);
    }
    std::printf("MPEG-2 encode of the converted picture: %.3f ms (shared machine: rough figures)\n",
                encodeMs(yuv.get()));

    // The reference's planes, for its quality.
    SwsContext *again = sws_getCachedContext(nullptr,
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
    sws_scale(again, page->data, page->linesize, 0, kHeight, yuv->data, yuv->linesize);
    sws_freeContext(again);
    const double referenceQuality = psnrAgainstExact(page.get(), yuv.get());

    LMFFImageColorspaceConverter converter;
    converter.setOutputFormat({AV_PIX_FMT_YUV420P, kWidth, kHeight});
    const double ours = msPerFrame([&] { converter.convertFrame(page.get()); });
    const double oursQuality = psnrAgainstExact(page.get(), converter.outputFrame());
    std::printf("bench colour-conversion: ours %.3f ms, reference %.3f ms, ratio %.2f, quality "
                "%.2f vs %.2f dB\n",
                ours,
                reference,
                ours / reference,
                oursQuality,
                referenceQuality);
    return 0;
}
