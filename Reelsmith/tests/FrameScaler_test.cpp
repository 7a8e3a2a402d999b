#include "Reelsmith/detail/FrameScaler.h"
#include "Reelsmith/detail/PlaneHalver.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

using Reelsmith::detail::FramePtr;
using Reelsmith::detail::FrameScaler;
using Reelsmith::detail::makeFrame;

namespace {

struct Shape
{
    int width;
    int height;
    AVPixelFormat format;
};

// A frame with its own planes, filled with a gradient under noise: rounding or dither that
// differs between two conversions shows up somewhere in it.
FramePtr noiseFrame(const Shape &shape, uint32_t seed)
{
    FramePtr frame = makeFrame();
    frame->width = shape.width;
    frame->height = shape.height;
    frame->format = shape.format;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return {};
    uint32_t state = seed;
    for (int plane = 0; plane < AV_NUM_DATA_POINTERS && frame->data[plane]; ++plane) {
        const int rows
            = plane == 0 || plane == 3
                  ? shape.height
                  : AV_CEIL_RSHIFT(shape.height, av_pix_fmt_desc_get(shape.format)->log2_chroma_h);
        for (int y = 0; y < rows; ++y) {
            uint8_t *row = frame->data[plane] + ptrdiff_t(y) * frame->linesize[plane];
            for (int x = 0; x < frame->linesize[plane]; ++x) {
                state = state * 1664525u + 1013904223u;
                row[x] = uint8_t((x + 3 * y) / 4 + (state >> 28));
            }
        }
    }
    return frame;
}

FramePtr blankFrame(const Shape &shape)
{
    FramePtr frame = makeFrame();
    frame->width = shape.width;
    frame->height = shape.height;
    frame->format = shape.format;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return {};
    for (int plane = 0; plane < AV_NUM_DATA_POINTERS && frame->buf[plane]; ++plane)
        std::fill_n(frame->buf[plane]->data, frame->buf[plane]->size, uint8_t(0));
    return frame;
}

// The visible pixels of every plane, packed without padding.
std::vector<uint8_t> pixels(const AVFrame *frame)
{
    const auto format = AVPixelFormat(frame->format);
    std::vector<uint8_t> out(
        size_t(av_image_get_buffer_size(format, frame->width, frame->height, 1)));
    av_image_copy_to_buffer(out.data(),
                            int(out.size()),
                            frame->data,
                            frame->linesize,
                            format,
                            frame->width,
                            frame->height,
                            1);
    return out;
}

// One sws_scale through a cached context: bilinear at the same size, bicubic when resizing
// (unless cheap).
std::vector<uint8_t> plainConversion(const AVFrame *src, AVFrame *dst, bool cheap = false)
{
    const bool resized = !cheap && (src->width != dst->width || src->height != dst->height);
    SwsContext *context = sws_getCachedContext(nullptr,
                                               src->width,
                                               src->height,
                                               AVPixelFormat(src->format),
                                               dst->width,
                                               dst->height,
                                               AVPixelFormat(dst->format),
                                               resized ? SWS_BICUBIC : SWS_BILINEAR,
                                               nullptr,
                                               nullptr,
                                               nullptr);
    EXPECT_NE(context, nullptr);
    if (!context)
        return {};
    sws_scale(context, src->data, src->linesize, 0, src->height, dst->data, dst->linesize);
    sws_freeContext(context);
    return pixels(dst);
}

// The conversion as the engine made it before slice threads, on one thread: one context, or for
// a resize of 8-bit planar YUV into packed RGB, a resize into 4:4:4 and then a plain conversion
// (which keeps each pixel's own chroma).
std::vector<uint8_t> singleContextConversion(const AVFrame *src, const Shape &to)
{
    FramePtr dst = blankFrame(to);
    if (!dst)
        return {};
    const AVPixFmtDescriptor *from = av_pix_fmt_desc_get(AVPixelFormat(src->format));
    const AVPixFmtDescriptor *into = av_pix_fmt_desc_get(to.format);
    const bool resized = src->width != to.width || src->height != to.height;
    const bool full444 = src->format == AV_PIX_FMT_YUV444P || src->format == AV_PIX_FMT_YUVJ444P;
    const bool twoSteps = resized && (from->log2_chroma_w > 0 || full444)
                          && from->nb_components >= 3
                          && !(from->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_ALPHA))
                          && from->comp[0].depth == 8 && (into->flags & AV_PIX_FMT_FLAG_RGB)
                          && !(into->flags & AV_PIX_FMT_FLAG_PLANAR);
    if (!twoSteps)
        return plainConversion(src, dst.get());
    const bool fullRange = src->format == AV_PIX_FMT_YUVJ420P || src->format == AV_PIX_FMT_YUVJ422P
                           || src->format == AV_PIX_FMT_YUVJ444P;
    const AVPixelFormat full = fullRange ? AV_PIX_FMT_YUVJ444P : AV_PIX_FMT_YUV444P;
    FramePtr middle = blankFrame({to.width, to.height, full});
    plainConversion(src, middle.get());
    return plainConversion(middle.get(), dst.get());
}

// A frame over another frame's planes, without a buffer of its own.
Reelsmith::detail::BorrowedFramePtr borrowedFrame(const AVFrame *owner)
{
    Reelsmith::detail::BorrowedFramePtr frame = Reelsmith::detail::makeBorrowedFrame();
    frame->width = owner->width;
    frame->height = owner->height;
    frame->format = owner->format;
    std::copy_n(owner->data, AV_NUM_DATA_POINTERS, frame->data);
    std::copy_n(owner->linesize, AV_NUM_DATA_POINTERS, frame->linesize);
    return frame;
}

TEST(FrameScaler, SameBytesAtAnyThreadCountAndAsASingleContext)
{
    struct Case
    {
        const char *name;
        Shape from;
        Shape to;
    };
    const Case cases[] = {
        {"a PAL menu frame, RGBA to 4:2:0",
         {720, 576, AV_PIX_FMT_RGBA},
         {720, 576, AV_PIX_FMT_YUV420P}},
        {"an NTSC frame, RGBX surface to 4:2:0",
         {720, 480, AV_PIX_FMT_RGB0},
         {720, 480, AV_PIX_FMT_YUV420P}},
        {"native ARGB words to 4:2:0", {720, 576, AV_PIX_FMT_BGRA}, {720, 576, AV_PIX_FMT_YUV420P}},
        {"odd width and height, RGBA to 4:2:0",
         {719, 575, AV_PIX_FMT_RGBA},
         {719, 575, AV_PIX_FMT_YUV420P}},
        {"RGBA scaled down to an odd 4:2:0 size",
         {1280, 720, AV_PIX_FMT_RGBA},
         {351, 241, AV_PIX_FMT_YUV420P}},
        {"24-bit scaled up to 4:2:0", {321, 179, AV_PIX_FMT_RGB24}, {720, 576, AV_PIX_FMT_YUV420P}},
        {"a 4x4 black stand-in to a PAL frame",
         {4, 4, AV_PIX_FMT_RGBA},
         {720, 576, AV_PIX_FMT_YUV420P}},
        {"RGBA to RGBA, resized", {721, 403, AV_PIX_FMT_RGBA}, {1280, 720, AV_PIX_FMT_RGBA}},
        {"4:2:0 to 4:2:0, HD to PAL",
         {1920, 1080, AV_PIX_FMT_YUV420P},
         {720, 576, AV_PIX_FMT_YUV420P}},
        {"odd 4:2:0 to RGBA, halved", {719, 577, AV_PIX_FMT_YUV420P}, {360, 289, AV_PIX_FMT_RGBA}},
        {"4:2:0 to RGBA, same size", {720, 576, AV_PIX_FMT_YUV420P}, {720, 576, AV_PIX_FMT_RGBA}},
        {"4:4:4 to RGBA, resized", {1280, 720, AV_PIX_FMT_YUV444P}, {640, 362, AV_PIX_FMT_RGBA}},
        {"full-range 4:2:0 to 4:2:0",
         {640, 480, AV_PIX_FMT_YUVJ420P},
         {720, 576, AV_PIX_FMT_YUV420P}},
        {"4:2:2 to 4:2:0", {720, 576, AV_PIX_FMT_YUV422P}, {720, 576, AV_PIX_FMT_YUV420P}},
        {"NV12 to 4:2:0, odd", {641, 361, AV_PIX_FMT_NV12}, {720, 576, AV_PIX_FMT_YUV420P}},
        {"one row", {97, 1, AV_PIX_FMT_RGBA}, {97, 1, AV_PIX_FMT_YUV420P}},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const FramePtr src = noiseFrame(row.from, 7);
        ASSERT_TRUE(src);
        const std::vector<uint8_t> expected = singleContextConversion(src.get(), row.to);
        ASSERT_FALSE(expected.empty());
        for (const int threads : {1, 2, 3, 4}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            FrameScaler scaler(threads);
            const FramePtr dst = blankFrame(row.to);
            ASSERT_TRUE(scaler.scale(src.get(), dst.get()));
            EXPECT_TRUE(pixels(dst.get()) == expected);
            // Borrowed planes on both sides: the result lands in the caller's memory.
            const FramePtr ownerOfDst = blankFrame(row.to);
            const auto borrowedSrc = borrowedFrame(src.get());
            const auto borrowedDst = borrowedFrame(ownerOfDst.get());
            ASSERT_TRUE(scaler.scale(borrowedSrc.get(), borrowedDst.get()));
            EXPECT_TRUE(pixels(ownerOfDst.get()) == expected) << "borrowed planes";
        }
    }
}

// A smooth picture with detail at every scale a third of a frame keeps: bands of a slow wave
// across and down over a gradient, in all three planes.
FramePtr wavesFrame(const Shape &shape)
{
    FramePtr frame = blankFrame(shape);
    if (!frame)
        return {};
    for (int plane = 0; plane < 3; ++plane) {
        const int shift = plane == 0 ? 0 : 1;
        const int width = AV_CEIL_RSHIFT(shape.width, shift);
        const int height = AV_CEIL_RSHIFT(shape.height, shift);
        for (int y = 0; y < height; ++y) {
            uint8_t *row = frame->data[plane] + ptrdiff_t(y) * frame->linesize[plane];
            for (int x = 0; x < width; ++x) {
                const double u = double(x << shift) / shape.width;
                const double v = double(y << shift) / shape.height;
                row[x] = uint8_t(std::lround(128 + 60 * std::sin(40 * u + 9 * plane)
                                             + 50 * std::cos(30 * v) + 10 * (u - v)));
            }
        }
    }
    return frame;
}

double psnr(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += double(a[i] - b[i]) * double(a[i] - b[i]);
    const double mse = sum / double(std::max<size_t>(a.size(), 1));
    return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0;
}

// A 4:2:0 frame shrunk sharply to a third or less (a phone's full-HD frame to the size it is drawn
// at) has its luma halved by a two by two mean before the filtered resize, which then reads a
// third of the samples. The picture stays the one resize gives, and its bytes stay the same at
// any thread count; a cheap resize, and a smaller shrink, are still the one resize.
TEST(FrameScaler, AFrameShrunkToAThirdOrLessIsHalvedFirstAndLooksTheSame)
{
    struct Case
    {
        const char *name;
        Shape from;
        Shape to;
        bool sharp;
    };
    const Case cases[] = {
        {"full HD to its drawn size, into RGBA",
         {1920, 1080, AV_PIX_FMT_YUV420P},
         {576, 324, AV_PIX_FMT_RGBA},
         true},
        {"full range, odd sizes, into 4:2:0",
         {1279, 719, AV_PIX_FMT_YUVJ420P},
         {251, 141, AV_PIX_FMT_YUV420P},
         true},
        {"a cheap resize stays one step",
         {1920, 1080, AV_PIX_FMT_YUV420P},
         {427, 240, AV_PIX_FMT_RGBA},
         false},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const FramePtr src = wavesFrame(row.from);
        ASSERT_TRUE(src);
        // The two steps as the scaler takes them: the luma halved, then resized with the
        // source's chroma as one 4:4:4 picture.
        const bool full = row.from.format == AV_PIX_FMT_YUVJ420P;
        FramePtr half = blankFrame({Reelsmith::detail::halvedSide(row.from.width),
                                    Reelsmith::detail::halvedSide(row.from.height),
                                    full ? AV_PIX_FMT_YUVJ444P : AV_PIX_FMT_YUV444P});
        ASSERT_TRUE(half);
        Reelsmith::detail::halvePlanePlain(src->data[0],
                                           src->linesize[0],
                                           row.from.width,
                                           row.from.height,
                                           half->data[0],
                                           half->linesize[0]);
        for (int plane = 1; plane < 3; ++plane) {
            for (int y = 0; y < half->height; ++y)
                std::copy_n(src->data[plane] + ptrdiff_t(y) * src->linesize[plane],
                            half->width,
                            half->data[plane] + ptrdiff_t(y) * half->linesize[plane]);
        }
        FramePtr expectedFrame = blankFrame(row.to);
        const std::vector<uint8_t> expected
            = row.sharp ? singleContextConversion(half.get(), row.to)
                        : plainConversion(src.get(), expectedFrame.get(), true);
        for (const int threads : {1, 2, 4}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            FrameScaler scaler;
            scaler.setOptions(threads, row.sharp);
            const FramePtr dst = blankFrame(row.to);
            ASSERT_TRUE(scaler.scale(src.get(), dst.get()));
            EXPECT_TRUE(pixels(dst.get()) == expected);
        }
        // Against the one resize from the whole frame.
        FramePtr directFrame = blankFrame(row.to);
        const std::vector<uint8_t> direct
            = row.sharp ? singleContextConversion(src.get(), row.to)
                        : plainConversion(src.get(), directFrame.get(), true);
        EXPECT_GT(psnr(expected, direct), 40.0);
    }
    // A shrink to more than a third takes the one resize.
    const FramePtr src = wavesFrame({1920, 1080, AV_PIX_FMT_YUV420P});
    const Shape pal{720, 576, AV_PIX_FMT_RGBA};
    FrameScaler scaler(2);
    const FramePtr dst = blankFrame(pal);
    ASSERT_TRUE(scaler.scale(src.get(), dst.get()));
    EXPECT_TRUE(pixels(dst.get()) == singleContextConversion(src.get(), pal));
}

// The planes of a 4:2:0 frame halved step by step as the scaler halves them: the luma `luma`
// times, the chroma `chroma` times, together as one picture of format.
FramePtr halvedPlanes(const AVFrame *src, int luma, int chroma, AVPixelFormat format)
{
    using Reelsmith::detail::halvedSide;
    int width = src->width;
    int height = src->height;
    for (int step = 0; step < luma; ++step) {
        width = halvedSide(width);
        height = halvedSide(height);
    }
    FramePtr out = blankFrame({width, height, format});
    if (!out)
        return {};
    for (int plane = 0; plane < 3; ++plane) {
        int w = plane == 0 ? src->width : halvedSide(src->width);
        int h = plane == 0 ? src->height : halvedSide(src->height);
        std::vector<uint8_t> samples(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            std::copy_n(src->data[plane] + ptrdiff_t(y) * src->linesize[plane],
                        w,
                        samples.begin() + ptrdiff_t(y) * w);
        for (int step = 0; step < (plane == 0 ? luma : chroma); ++step) {
            std::vector<uint8_t> half(size_t(halvedSide(w)) * size_t(halvedSide(h)));
            Reelsmith::detail::halvePlanePlain(samples.data(), w, w, h, half.data(), halvedSide(w));
            samples.swap(half);
            w = halvedSide(w);
            h = halvedSide(h);
        }
        for (int y = 0; y < h; ++y)
            std::copy_n(samples.begin() + ptrdiff_t(y) * w,
                        w,
                        out->data[plane] + ptrdiff_t(y) * out->linesize[plane]);
    }
    return out;
}

// A frame far larger than its drawn size (a 4K clip as a menu picture) is halved again while a
// third or less is left, up to three times: the luma each time, the chroma once less, joined as
// 4:4:4; a cheap resize halved twice or more stays 4:2:0, its chroma halved with its luma. The
// bytes are those of the halvings and one resize from there at any thread count, and the
// picture stays the one swscale makes from the whole frame.
TEST(FrameScaler, AFrameShrunkFarIsHalvedAgainWhileAThirdOrLessIsLeft)
{
    struct Case
    {
        const char *name;
        Shape from;
        Shape to;
        bool sharp;
        // The halvings expected of the luma and the chroma, and the picture they make.
        int luma;
        int chroma;
        AVPixelFormat halvedFormat;
        // The least PSNR against swscale's one resize from the whole frame.
        double leastPsnr;
    };
    const Case cases[] = {
        {"4K to a menu picture, into RGBA",
         {3840, 2160, AV_PIX_FMT_YUV420P},
         {320, 180, AV_PIX_FMT_RGBA},
         true,
         3,
         2,
         AV_PIX_FMT_YUV444P,
         35.0},
        {"4K to a DVD frame, halved once as before",
         {3840, 2160, AV_PIX_FMT_YUV420P},
         {720, 576, AV_PIX_FMT_YUV420P},
         true,
         1,
         0,
         AV_PIX_FMT_YUV444P,
         40.0},
        {"full range, odd sizes, twice into 4:2:0",
         {1999, 1123, AV_PIX_FMT_YUVJ420P},
         {161, 95, AV_PIX_FMT_YUV420P},
         true,
         2,
         1,
         AV_PIX_FMT_YUVJ444P,
         35.0},
        {"full HD to a small strip picture, cheap, twice",
         {1920, 1080, AV_PIX_FMT_YUV420P},
         {240, 135, AV_PIX_FMT_RGBA},
         false,
         2,
         2,
         AV_PIX_FMT_YUV420P,
         30.0},
        {"4K to a menu picture, cheap, three times",
         {3840, 2160, AV_PIX_FMT_YUV420P},
         {320, 180, AV_PIX_FMT_RGBA},
         false,
         3,
         3,
         AV_PIX_FMT_YUV420P,
         30.0},
        {"no more than three halvings",
         {4096, 2160, AV_PIX_FMT_YUV420P},
         {96, 54, AV_PIX_FMT_RGBA},
         true,
         3,
         2,
         AV_PIX_FMT_YUV444P,
         30.0},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const FramePtr src = wavesFrame(row.from);
        ASSERT_TRUE(src);
        const FramePtr half = halvedPlanes(src.get(), row.luma, row.chroma, row.halvedFormat);
        ASSERT_TRUE(half);
        FramePtr expectedFrame = blankFrame(row.to);
        const std::vector<uint8_t> expected
            = row.sharp ? singleContextConversion(half.get(), row.to)
                        : plainConversion(half.get(), expectedFrame.get(), true);
        ASSERT_FALSE(expected.empty());
        for (const int threads : {1, 2, 4}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            FrameScaler scaler;
            scaler.setOptions(threads, row.sharp);
            const FramePtr dst = blankFrame(row.to);
            ASSERT_TRUE(scaler.scale(src.get(), dst.get()));
            EXPECT_TRUE(pixels(dst.get()) == expected);
            // Borrowed planes: the halvings read the caller's memory.
            const auto borrowedSrc = borrowedFrame(src.get());
            const FramePtr again = blankFrame(row.to);
            ASSERT_TRUE(scaler.scale(borrowedSrc.get(), again.get()));
            EXPECT_TRUE(pixels(again.get()) == expected) << "borrowed source";
        }
        FramePtr directFrame = blankFrame(row.to);
        const std::vector<uint8_t> direct
            = row.sharp ? singleContextConversion(src.get(), row.to)
                        : plainConversion(src.get(), directFrame.get(), true);
        EXPECT_GT(psnr(expected, direct), row.leastPsnr);
    }
}

TEST(FrameScaler, AChangeOfShapeMakesANewContextAndBackAgain)
{
    const Shape menu{720, 576, AV_PIX_FMT_YUV420P};
    const FramePtr page = noiseFrame({720, 576, AV_PIX_FMT_RGBA}, 1);
    const FramePtr standIn = noiseFrame({4, 4, AV_PIX_FMT_RGBA}, 2);
    const FramePtr decoded = noiseFrame({720, 576, AV_PIX_FMT_YUVJ420P}, 3);
    FrameScaler scaler(3);
    for (const AVFrame *src :
         {page.get(), standIn.get(), decoded.get(), decoded.get(), page.get()}) {
        const FramePtr dst = blankFrame(menu);
        ASSERT_TRUE(scaler.scale(src, dst.get()));
        EXPECT_TRUE(pixels(dst.get()) == singleContextConversion(src, menu));
    }
    // A different output of the same source.
    const FramePtr small = blankFrame({360, 288, AV_PIX_FMT_YUV420P});
    ASSERT_TRUE(scaler.scale(page.get(), small.get()));
    EXPECT_TRUE(pixels(small.get())
                == singleContextConversion(page.get(), {360, 288, AV_PIX_FMT_YUV420P}));
}

// A cheap resize (a title's picture on a menu page) is the one bilinear step; set sharp again, the
// same scaler goes back to the sharp steps.
TEST(FrameScaler, ACheapResizeIsOneBilinearStepAndSharpComesBack)
{
    const FramePtr decoded = noiseFrame({1280, 720, AV_PIX_FMT_YUV420P}, 5);
    const Shape strip{484, 272, AV_PIX_FMT_RGBA};
    FrameScaler scaler(2);
    scaler.setOptions(2, false);
    FramePtr dst = blankFrame(strip);
    ASSERT_TRUE(scaler.scale(decoded.get(), dst.get()));
    const FramePtr expected = blankFrame(strip);
    EXPECT_TRUE(pixels(dst.get()) == plainConversion(decoded.get(), expected.get(), true));
    scaler.setOptions(2, true);
    dst = blankFrame(strip);
    ASSERT_TRUE(scaler.scale(decoded.get(), dst.get()));
    EXPECT_TRUE(pixels(dst.get()) == singleContextConversion(decoded.get(), strip));
}

TEST(FrameScaler, FramesWithoutPixelsOrReadableFormatsLeaveTheOutputAlone)
{
    const FramePtr src = noiseFrame({16, 16, AV_PIX_FMT_RGBA}, 4);
    const FramePtr dst = blankFrame({16, 16, AV_PIX_FMT_YUV420P});
    const std::vector<uint8_t> before = pixels(dst.get());
    FrameScaler scaler(2);

    const auto hardware = borrowedFrame(src.get());
    hardware->format = AV_PIX_FMT_VDPAU;
    const auto empty = Reelsmith::detail::makeBorrowedFrame();
    empty->width = 16;
    empty->height = 16;
    empty->format = AV_PIX_FMT_RGBA;
    EXPECT_FALSE(scaler.scale(hardware.get(), dst.get()));
    EXPECT_FALSE(scaler.scale(empty.get(), dst.get()));
    EXPECT_FALSE(scaler.scale(nullptr, dst.get()));
    EXPECT_FALSE(scaler.scale(src.get(), nullptr));
    EXPECT_TRUE(pixels(dst.get()) == before);
    EXPECT_TRUE(scaler.scale(src.get(), dst.get())) << "the scaler is still usable";
}

} // namespace
