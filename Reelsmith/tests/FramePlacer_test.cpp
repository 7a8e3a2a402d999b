/*
 * Exercises three placing helpers: turnPlane turns a single plane by quarter turns between buffers
 * with their own strides, evenPlaceIn rounds a fractional rectangle to whole even pixels inside a
 * frame, and FramePlacer::place draws a possibly turned 4:2:0 source into such a rectangle of an
 * output frame. Small numbered planes make every moved sample traceable. The placer tests then
 * check the black surround in each plane and that odd or out-of-frame places are refused.
 */
#include "Reelsmith/detail/FramePlacer.h"

#include <gtest/gtest.h>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

using Reelsmith::detail::evenPlaceIn;
using Reelsmith::detail::FramePlacer;
using Reelsmith::detail::FramePtr;
using Reelsmith::detail::makeFrame;
using Reelsmith::detail::turnPlane;

namespace {

// A plane of width x height samples, each its own value, in rows of stride bytes.
std::vector<uint8_t> numbered(int width, int height, int stride)
{
    // Samples start at 1 and padding stays 0, so any padding copied into the picture shows. Values
    // wrap past 255, so in the 75x41 plane they repeat, and that check compares sample by sample.
    std::vector<uint8_t> plane(size_t(stride) * size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            plane[size_t(y) * size_t(stride) + size_t(x)] = uint8_t(1 + x + width * y);
    return plane;
}

// Returns an empty pointer when the buffer cannot be allocated; callers assert on it.
FramePtr frameOf(int width, int height, int format)
{
    FramePtr frame = makeFrame();
    frame->width = width;
    frame->height = height;
    frame->format = format;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return {};
    return frame;
}

} // namespace

// The picture on the screen turns clockwise: the top row becomes the right column.
TEST(TurnPlane, AQuarterTurnIsClockwiseAndFourComeBack)
{
    // 1 2 3
    // 4 5 6
    const std::vector<uint8_t> plane = numbered(3, 2, 3);
    std::vector<uint8_t> turned(6, 0);
    // Arguments are source, source stride, width, height, destination, destination stride and
    // quarter turns. One turn makes the 3x2 plane 2x3 with rows 4 1, 5 2, 6 3; -1 turns the other
    // way; 2 gives the half turn, 6 5 4 over 3 2 1.
    turnPlane(plane.data(), 3, 3, 2, turned.data(), 2, 1);
    EXPECT_EQ(turned, (std::vector<uint8_t>{4, 1, 5, 2, 6, 3}));
    turnPlane(plane.data(), 3, 3, 2, turned.data(), 2, -1);
    EXPECT_EQ(turned, (std::vector<uint8_t>{3, 6, 2, 5, 1, 4}));
    turnPlane(plane.data(), 3, 3, 2, turned.data(), 3, 2);
    EXPECT_EQ(turned, (std::vector<uint8_t>{6, 5, 4, 3, 2, 1}));

    // Larger than a tile on both sides, with padded rows: turned four times it is itself.
    const int width = 75;
    const int height = 41;
    std::vector<uint8_t> a = numbered(width, height, 80);
    // The once-turned plane is 41 wide and 75 high, in rows of 48; the second call swaps width and
    // height back, and one turn plus three makes four.
    std::vector<uint8_t> b(size_t(48) * size_t(width), 0);
    std::vector<uint8_t> c(size_t(80) * size_t(height), 0);
    turnPlane(a.data(), 80, width, height, b.data(), 48, 1);
    turnPlane(b.data(), 48, height, width, c.data(), 80, 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(c[size_t(y) * 80 + size_t(x)], a[size_t(y) * 80 + size_t(x)])
                << x << "," << y;
}

TEST(FramePlacer, PlacesAreWholeEvenPixelsWithinTheFrame)
{
    // 208.1 becomes 208 and width 303.75 becomes 304, both even, ending the place at 512.
    EXPECT_EQ(evenPlaceIn(QRectF(208.1, 0, 303.75, 576), QSize(720, 576)), QRect(208, 0, 304, 576));
    // A rectangle overhanging every edge is cut to the whole 720x576 frame.
    EXPECT_EQ(evenPlaceIn(QRectF(-5, -1, 800, 600), QSize(720, 576)), QRect(0, 0, 720, 576));
    EXPECT_TRUE(evenPlaceIn(QRectF(730, 0, 10, 10), QSize(720, 576)).isEmpty());
}

// Around the picture the frame is black in all three planes; an odd place, which would split a
// chroma sample, is refused.
TEST(FramePlacer, TheFrameAroundThePictureIsBlack)
{
    FramePtr source = frameOf(64, 48, AV_PIX_FMT_YUV420P);
    ASSERT_TRUE(source);
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? 48 : 24;
        for (int y = 0; y < rows; ++y)
            std::fill_n(source->data[plane] + y * source->linesize[plane],
                        plane == 0 ? 64 : 32,
                        uint8_t(plane == 0 ? 180 : 90));
    }
    FramePtr out = frameOf(96, 64, AV_PIX_FMT_YUV420P);
    ASSERT_TRUE(out);
    FramePlacer placer;
    // The 64x48 source is drawn into a 48x32 place. Because the source is a single flat value, any
    // resampling keeps it, and the checks allow a difference of 1.
    for (const int turns : {0, 1}) {
        SCOPED_TRACE(turns);
        const QRect place(32, 8, 48, 32);
        for (int plane = 0; plane < 3; ++plane)
            std::fill_n(out->data[plane], out->linesize[plane] * (plane == 0 ? 64 : 32), 7);
        ASSERT_TRUE(placer.place(source.get(), turns, place, out.get()));
        for (int plane = 0; plane < 3; ++plane) {
            const int shift = plane == 0 ? 0 : 1;
            const QRect inside(place.x() >> shift,
                               place.y() >> shift,
                               place.width() >> shift,
                               place.height() >> shift);
            for (int y = 0; y < (64 >> shift); ++y)
                for (int x = 0; x < (96 >> shift); ++x) {
                    const int v = out->data[plane][y * out->linesize[plane] + x];
                    const int expected
                        = inside.contains(x, y) ? (plane == 0 ? 180 : 90) : (plane == 0 ? 16 : 128);
                    ASSERT_NEAR(v, expected, 1) << "plane " << plane << " at " << x << "," << y;
                }
        }
    }
    // x 31 is odd and would split a chroma sample.
    EXPECT_FALSE(placer.place(source.get(), 0, QRect(31, 8, 48, 32), out.get()));
    // x 64 plus width 48 reaches 112, beyond the 96-wide frame.
    EXPECT_FALSE(placer.place(source.get(), 0, QRect(64, 8, 48, 32), out.get()));
}
