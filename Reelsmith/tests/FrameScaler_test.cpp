#include "Reelsmith/detail/FrameScaler.h"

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
// a resize of subsampled 8-bit YUV into packed RGB, a resize into 4:4:4 and then a plain
// conversion (which keeps each pixel's own chroma).
std::vector<uint8_t> singleContextConversion(const AVFrame *src, const Shape &to)
{
    FramePtr dst = blankFrame(to);
    if (!dst)
        return {};
    const AVPixFmtDescriptor *from = av_pix_fmt_desc_get(AVPixelFormat(src->format));
    const AVPixFmtDescriptor *into = av_pix_fmt_desc_get(to.format);
    const bool resized = src->width != to.width || src->height != to.height;
    const bool twoSteps = resized && from->log2_chroma_w > 0 && from->nb_components >= 3
                          && !(from->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_ALPHA))
                          && from->comp[0].depth == 8 && (into->flags & AV_PIX_FMT_FLAG_RGB)
                          && !(into->flags & AV_PIX_FMT_FLAG_PLANAR);
    if (!twoSteps)
        return plainConversion(src, dst.get());
    const bool fullRange = src->format == AV_PIX_FMT_YUVJ420P || src->format == AV_PIX_FMT_YUVJ422P;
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
