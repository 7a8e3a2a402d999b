#include "Reelsmith/detail/PlaneHalver.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using Reelsmith::detail::halvedSide;
using Reelsmith::detail::halvePlane;
using Reelsmith::detail::halvePlanePlain;
using Reelsmith::detail::halvePlaneRepeatedly;

namespace {

std::vector<uint8_t> noisePlane(int stride, int height, uint32_t seed)
{
    std::vector<uint8_t> plane(size_t(stride) * size_t(height));
    uint32_t state = seed;
    for (uint8_t &sample : plane) {
        state = state * 1664525u + 1013904223u;
        sample = uint8_t(state >> 24);
    }
    return plane;
}

} // namespace

// Each sample is the rounded mean of its four, an odd edge repeating its last column or row; the
// vector code gives the plain loop's bytes at widths around its step of 32 and leaves the padding
// past each output row alone.
TEST(PlaneHalver, EachSampleIsTheRoundedMeanOfItsFourAndTheVectorCodeIsThePlainLoop)
{
    const uint8_t square[] = {0, 1, 10, 20, 2, 2, 30, 41};
    uint8_t halved[2] = {};
    halvePlanePlain(square, 4, 4, 2, halved, 2);
    EXPECT_EQ(halved[0], 1);  // (0 + 1 + 2 + 2 + 2) / 4
    EXPECT_EQ(halved[1], 25); // (10 + 20 + 30 + 41 + 2) / 4, rounded down
    const uint8_t odd[] = {4, 8, 200, 12, 16, 100};
    uint8_t oddHalved[2] = {};
    halvePlanePlain(odd, 3, 3, 2, oddHalved, 2);
    EXPECT_EQ(oddHalved[1], 150); // (200 + 200 + 100 + 100 + 2) / 4

    for (const int width : {1, 2, 31, 32, 33, 63, 64, 65, 97, 1920, 1921}) {
        for (const int height : {1, 2, 3, 8, 9}) {
            SCOPED_TRACE(testing::Message() << width << "x" << height);
            const int stride = width + 5;
            const std::vector<uint8_t> src = noisePlane(stride, height, uint32_t(width * height));
            const int outStride = halvedSide(width) + 3;
            std::vector<uint8_t> vector(size_t(outStride) * size_t(halvedSide(height)), 0xa5);
            std::vector<uint8_t> plain = vector;
            halvePlane(src.data(), stride, width, height, vector.data(), outStride);
            halvePlanePlain(src.data(), stride, width, height, plain.data(), outStride);
            ASSERT_TRUE(vector == plain);
            EXPECT_EQ(vector[size_t(outStride) - 1], 0xa5) << "the row's padding";
        }
    }
}

// Halved several times over, row by row through two rows of each step between, a plane is the
// plain halving repeated on whole planes: odd sides at every step, sides that end at one sample,
// and a scratch kept from a larger plane before. Nothing is written past the last step's rows.
TEST(PlaneHalver, HalvedRepeatedlyRowByRowIsThePlainHalvingRepeated)
{
    struct Case
    {
        int width;
        int height;
        int times;
    };
    const Case cases[] = {
        {3840, 2160, 3},
        {1920, 1080, 2},
        {1999, 1123, 3},
        {97, 33, 2},
        {5, 3, 3},
        {1, 1, 2},
        {64, 9, 4},
        {719, 577, 1},
    };
    std::vector<uint8_t> scratch;
    for (const Case &row : cases) {
        SCOPED_TRACE(testing::Message()
                     << row.width << "x" << row.height << " halved " << row.times << " times");
        const int stride = row.width + 7;
        const std::vector<uint8_t> src
            = noisePlane(stride, row.height, uint32_t(row.width + row.times));
        std::vector<uint8_t> expected(src.begin(), src.end());
        int width = row.width;
        int height = row.height;
        int expectedStride = stride;
        for (int step = 0; step < row.times; ++step) {
            std::vector<uint8_t> half(size_t(halvedSide(width)) * size_t(halvedSide(height)));
            halvePlanePlain(
                expected.data(), expectedStride, width, height, half.data(), halvedSide(width));
            expected.swap(half);
            width = halvedSide(width);
            height = halvedSide(height);
            expectedStride = width;
        }
        const int outStride = width + 3;
        std::vector<uint8_t> out(size_t(outStride) * size_t(height) + 16, 0xa5);
        halvePlaneRepeatedly(
            src.data(), stride, row.width, row.height, row.times, out.data(), outStride, scratch);
        for (int y = 0; y < height; ++y) {
            ASSERT_TRUE(std::equal(expected.begin() + ptrdiff_t(y) * width,
                                   expected.begin() + ptrdiff_t(y + 1) * width,
                                   out.begin() + ptrdiff_t(y) * outStride))
                << "row " << y;
            EXPECT_EQ(out[size_t(y) * size_t(outStride) + size_t(width)], 0xa5) << "padding";
        }
        EXPECT_EQ(out[size_t(outStride) * size_t(height)], 0xa5) << "past the last row";
    }
}
