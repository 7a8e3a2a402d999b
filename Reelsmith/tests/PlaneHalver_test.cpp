#include "Reelsmith/detail/PlaneHalver.h"

#include <gtest/gtest.h>
#include <vector>

using Reelsmith::detail::halvedSide;
using Reelsmith::detail::halvePlane;
using Reelsmith::detail::halvePlanePlain;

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
