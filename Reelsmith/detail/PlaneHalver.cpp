#include "Reelsmith/detail/PlaneHalver.h"

#include <cstddef>
#include <emmintrin.h>

namespace Reelsmith::detail {

namespace {

// The output samples from..to of one row pair, one at a time. A missing right neighbour (an odd
// width's last column) is the column itself.
void halveRowTail(
    const uint8_t *top, const uint8_t *bottom, int width, int from, int to, uint8_t *dst)
{
    for (int x = from; x < to; ++x) {
        const int left = 2 * x;
        const int right = left + 1 < width ? left + 1 : left;
        dst[x] = uint8_t((top[left] + top[right] + bottom[left] + bottom[right] + 2) >> 2);
    }
}

} // namespace

void halvePlanePlain(
    const uint8_t *src, int srcStride, int width, int height, uint8_t *dst, int dstStride)
{
    if (width < 1 || height < 1)
        return;
    const int outWidth = halvedSide(width);
    const int outHeight = halvedSide(height);
    for (int y = 0; y < outHeight; ++y) {
        const uint8_t *top = src + std::ptrdiff_t(2 * y) * srcStride;
        const uint8_t *bottom = 2 * y + 1 < height ? top + srcStride : top;
        halveRowTail(top, bottom, width, 0, outWidth, dst + std::ptrdiff_t(y) * dstStride);
    }
}

void halvePlane(
    const uint8_t *src, int srcStride, int width, int height, uint8_t *dst, int dstStride)
{
    if (width < 1 || height < 1)
        return;
    const int outWidth = halvedSide(width);
    const int outHeight = halvedSide(height);
    // Sixteen outputs from 32 whole source pairs a step; what is left (and an odd width's last
    // column) one at a time.
    const int vectorOutputs = (width / 32) * 16;
    const __m128i lowBytes = _mm_set1_epi16(0x00ff);
    const __m128i two = _mm_set1_epi16(2);
    for (int y = 0; y < outHeight; ++y) {
        const uint8_t *top = src + std::ptrdiff_t(2 * y) * srcStride;
        const uint8_t *bottom = 2 * y + 1 < height ? top + srcStride : top;
        uint8_t *out = dst + std::ptrdiff_t(y) * dstStride;
        for (int x = 0; x < vectorOutputs; x += 16) {
            __m128i half[2];
            for (int part = 0; part < 2; ++part) {
                const int at = 2 * x + 16 * part;
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(top + at));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bottom + at));
                // Each 16-bit lane holds one pair: its even sample low, its odd sample high.
                const __m128i sum = _mm_add_epi16(
                    _mm_add_epi16(_mm_and_si128(a, lowBytes), _mm_srli_epi16(a, 8)),
                    _mm_add_epi16(_mm_and_si128(b, lowBytes), _mm_srli_epi16(b, 8)));
                half[part] = _mm_srli_epi16(_mm_add_epi16(sum, two), 2);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x),
                             _mm_packus_epi16(half[0], half[1]));
        }
        halveRowTail(top, bottom, width, vectorOutputs, outWidth, out);
    }
}

} // namespace Reelsmith::detail
