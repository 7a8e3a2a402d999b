#include "Reelsmith/detail/RgbaToYuv420.h"
#include "Reelsmith/frames/LMFFImageColorspaceConverter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

using Reelsmith::detail::rgbaToYuv420;
using Reelsmith::detail::rgbaToYuv420Plain;
using Reelsmith::detail::Yuv420Planes;

namespace {

// A picture with rows wider than its pixels: noise, with black, white and full primaries in the
// first pixels (the ends of each range).
struct Picture
{
    int width, height, stride;
    std::vector<uint8_t> bytes;
    Picture(int w, int h)
        : width(w)
        , height(h)
        , stride(w * 4 + 12)
        , bytes(size_t(stride) * size_t(h), 0xee)
    {
        uint32_t state = uint32_t(w * 131 + h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t *p = &bytes[size_t(y) * size_t(stride) + size_t(x) * 4];
                for (int c = 0; c < 3; ++c) {
                    state = state * 1664525u + 1013904223u;
                    p[c] = uint8_t(state >> 24);
                }
                p[3] = uint8_t(state >> 16); // never read
            }
        const uint8_t ends[][3] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}};
        for (int k = 0; k < 4 && k < w; ++k)
            std::copy(ends[k], ends[k] + 3, &bytes[size_t(k) * 4]);
    }
    const uint8_t *at(int x, int y) const
    {
        return &bytes[size_t(y) * size_t(stride) + size_t(x) * 4];
    }
};

struct Planes
{
    int yStride, cStride;
    std::vector<uint8_t> y, u, v;
    Planes(int w, int h)
        : yStride(w + 5)
        , cStride(w / 2 + 3)
        , y(size_t(yStride) * size_t(h), 0)
        , u(size_t(cStride) * size_t(h / 2), 0)
        , v(size_t(cStride) * size_t(h / 2), 0)
    {}
    Yuv420Planes view() { return {y.data(), u.data(), v.data(), yStride, cStride, cStride}; }
    bool operator==(const Planes &) const = default;
};

} // namespace

// The vector code and the plain loop give the same bytes for widths with and without a remainder
// past the last group of eight, and both are the exact conversion to within a rounding step.
TEST(RgbaToYuv420, EverySizeIsTheExactConversionAndTheVectorCodeIsThePlainLoop)
{
    const std::vector<std::pair<int, int>> sizes{{2, 2}, {8, 2}, {14, 6}, {720, 576}, {726, 4}};
    for (const auto &[w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        const Picture picture(w, h);
        Planes fast(w, h), plain(w, h);
        ASSERT_TRUE(rgbaToYuv420(picture.bytes.data(), picture.stride, w, h, fast.view()));
        ASSERT_TRUE(rgbaToYuv420Plain(picture.bytes.data(), picture.stride, w, h, plain.view()));
        EXPECT_TRUE(fast == plain);

        int worst = 0;
        const auto check = [&](double exact, uint8_t got) {
            worst = std::max(worst, int(std::abs(std::round(exact) - got)));
        };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t *p = picture.at(x, y);
                check(16 + (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) * 219 / 255,
                      fast.y[size_t(y * fast.yStride + x)]);
            }
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) {
                double rgb[3] = {0, 0, 0};
                for (int c = 0; c < 3; ++c)
                    rgb[c]
                        = (picture.at(2 * x, 2 * y)[c] + picture.at(2 * x + 1, 2 * y)[c]
                           + picture.at(2 * x, 2 * y + 1)[c] + picture.at(2 * x + 1, 2 * y + 1)[c])
                          / 4.0;
                const double scale = 224.0 / 255;
                check(128 + (-0.168736 * rgb[0] - 0.331264 * rgb[1] + 0.5 * rgb[2]) * scale,
                      fast.u[size_t(y * fast.cStride + x)]);
                check(128 + (0.5 * rgb[0] - 0.418688 * rgb[1] - 0.081312 * rgb[2]) * scale,
                      fast.v[size_t(y * fast.cStride + x)]);
            }
        EXPECT_LE(worst, 1);
    }
    // Black and white are the ends of the luma range, the primaries those of the chroma.
    const Picture ends(8, 2);
    Planes planes(8, 2);
    ASSERT_TRUE(rgbaToYuv420(ends.bytes.data(), ends.stride, 8, 2, planes.view()));
    EXPECT_EQ(planes.y[0], 16);
    EXPECT_EQ(planes.y[1], 235);
}

// Odd and empty sizes are left to libswscale: the conversion refuses them and writes nothing,
// and the encoder's converter still makes their picture.
TEST(RgbaToYuv420, OddSizesAreRefusedAndTheConverterTakesThemAnotherWay)
{
    const Picture picture(5, 3);
    Planes planes(6, 4);
    const Planes untouched = planes;
    EXPECT_FALSE(rgbaToYuv420(picture.bytes.data(), picture.stride, 5, 3, planes.view()));
    EXPECT_FALSE(rgbaToYuv420(picture.bytes.data(), picture.stride, 0, 2, planes.view()));
    EXPECT_FALSE(rgbaToYuv420(nullptr, 8, 2, 2, planes.view()));
    EXPECT_TRUE(planes == untouched);

    // A red page of 5 x 3 and one of 6 x 4: both red in the converter's 4:2:0.
    for (const auto &[w, h] : std::vector<std::pair<int, int>>{{5, 3}, {6, 4}}) {
        SCOPED_TRACE(w);
        std::vector<uint8_t> red(size_t(w) * size_t(h) * 4);
        for (size_t i = 0; i < red.size(); i += 4) {
            red[i] = 255;
            red[i + 3] = 255;
        }
        LMFFImageColorspaceConverter converter;
        converter.setOutputFormat({AV_PIX_FMT_YUV420P, w, h});
        converter.convertBytesFormat(red.data(), AV_PIX_FMT_RGBA);
        const AVFrame *out = converter.outputFrame();
        ASSERT_TRUE(out && out->data[0]);
        EXPECT_NEAR(out->data[0][0], 81, 1);
        EXPECT_NEAR(out->data[1][0], 90, 1);
        EXPECT_NEAR(out->data[2][0], 240, 1);
    }
}

// With fields apart each chroma sample comes from lines of one field: a picture whose top field
// is red and whose bottom field is blue keeps a red and a blue chroma line (neighbouring lines
// would make both purple). The vector code gives the plain loop's bytes, and the luma is the
// same as without fields apart; a height that is no multiple of four is refused.
TEST(RgbaToYuv420, FieldsApartTakeEachChromaSampleFromOneField)
{
    for (const auto &[w, h] : std::vector<std::pair<int, int>>{{8, 4}, {14, 8}, {720, 576}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        const Picture picture(w, h);
        Planes fast(w, h), plain(w, h), progressive(w, h);
        ASSERT_TRUE(rgbaToYuv420(picture.bytes.data(), picture.stride, w, h, fast.view(), true));
        ASSERT_TRUE(
            rgbaToYuv420Plain(picture.bytes.data(), picture.stride, w, h, plain.view(), true));
        ASSERT_TRUE(rgbaToYuv420(picture.bytes.data(), picture.stride, w, h, progressive.view()));
        EXPECT_TRUE(fast == plain);
        EXPECT_TRUE(fast.y == progressive.y);
        EXPECT_FALSE(fast.u == progressive.u);
    }

    const int w = 16;
    const int h = 8;
    std::vector<uint8_t> striped(size_t(w) * size_t(h) * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            striped[size_t(y * w + x) * 4 + (y % 2 == 0 ? 0 : 2)] = 255;
    Planes fields(w, h), neighbours(w, h);
    ASSERT_TRUE(rgbaToYuv420(striped.data(), w * 4, w, h, fields.view(), true));
    ASSERT_TRUE(rgbaToYuv420(striped.data(), w * 4, w, h, neighbours.view()));
    for (int row = 0; row < h / 2; ++row) {
        SCOPED_TRACE(row);
        const uint8_t v = fields.v[size_t(row * fields.cStride)];
        // Red's V is the top of the range, blue's below the middle.
        EXPECT_EQ(v, row % 2 == 0 ? 240 : 110);
        EXPECT_NEAR(neighbours.v[size_t(row * neighbours.cStride)], 175, 1);
    }

    const Picture six(8, 6);
    Planes planes(8, 6);
    EXPECT_FALSE(rgbaToYuv420(six.bytes.data(), six.stride, 8, 6, planes.view(), true));
}
