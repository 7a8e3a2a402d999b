/*
 * Halves an 8-bit plane on both axes, each output the rounded mean of two by two samples, once or
 * several times over. halvePlane does whole stretches of 32 source samples with SSE2 and leaves
 * the rest of each row to halveRowTail, which halvePlanePlain uses for whole rows.
 * halvePlaneRepeatedly sizes a Step per halving, then writes each final row through
 * writeHalvedRow, which rebuilds the earlier steps' rows it needs in scratch.
 */
#include "Reelsmith/detail/PlaneHalver.h"

#include <algorithm>
#include <cstddef>
#include <emmintrin.h>
#include <vector>

namespace Reelsmith::detail {

namespace {

// The output samples from..to of one row pair, one at a time. A missing right neighbour (an odd
// width's last column) is the column itself.
void halveRowTail(
    const uint8_t *top, const uint8_t *bottom, int width, int from, int to, uint8_t *dst)
{
    // Output x reads source columns 2x and 2x + 1; for width 69, x = 34 reads column 68 twice.
    for (int x = from; x < to; ++x) {
        const int left = 2 * x;
        const int right = left + 1 < width ? left + 1 : left;
        dst[x] = uint8_t((top[left] + top[right] + bottom[left] + bottom[right] + 2) >> 2);
    }
}

// Two rows of one step between the source and the last step.
struct Step
{
    // The step's output size; stride is its width rounded up to 64, and rows points at two such
    // rows in scratch, null for the last step, which writes at dst.
    int width = 0;
    int height = 0;
    uint8_t *rows = nullptr;
    int stride = 0;
};

// Writes row `row` of step `step` (1 is the source halved once) at out: from its two rows of the
// step before, made first into that step's two rows unless they are the source's.
void writeHalvedRow(const Step *steps,
                    const uint8_t *src,
                    int srcStride,
                    int srcWidth,
                    int srcHeight,
                    int step,
                    int row,
                    uint8_t *out)
{
    // steps[step - 1] describes step `step` itself, so steps[step - 2] is its input; step 1's
    // input is the source.
    const int belowWidth = step == 1 ? srcWidth : steps[step - 2].width;
    const int belowHeight = step == 1 ? srcHeight : steps[step - 2].height;
    const int top = 2 * row;
    const bool hasBottom = top + 1 < belowHeight;
    const uint8_t *pair = src + std::ptrdiff_t(top) * srcStride;
    int pairStride = srcStride;
    // The two input rows go into the step before's scratch rows, overwriting the previous call's,
    // and are read at once. With three steps, row r needs step 2's rows 2r and 2r + 1, built from
    // source rows 8r to 8r + 7.
    if (step > 1) {
        const Step &below = steps[step - 2];
        writeHalvedRow(steps, src, srcStride, srcWidth, srcHeight, step - 1, top, below.rows);
        if (hasBottom)
            writeHalvedRow(steps,
                           src,
                           srcStride,
                           srcWidth,
                           srcHeight,
                           step - 1,
                           top + 1,
                           below.rows + below.stride);
        pair = below.rows;
        pairStride = below.stride;
    }
    // A height of 2 or 1 gives exactly one output row, so the destination stride is never used.
    halvePlane(pair, pairStride, belowWidth, hasBottom ? 2 : 1, out, 0);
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
        // Loads reach source byte 2x + 31, still inside the row: width 70 gives 32 vector outputs,
        // and outputs 32 to 34 come from the tail.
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
                // A lane's sum is at most 4 * 255 + 2 = 1022; shifted, at most 255, so the
                // saturating pack loses nothing.
                half[part] = _mm_srli_epi16(_mm_add_epi16(sum, two), 2);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x),
                             _mm_packus_epi16(half[0], half[1]));
        }
        halveRowTail(top, bottom, width, vectorOutputs, outWidth, out);
    }
}

void halvePlaneRepeatedly(const uint8_t *src,
                          int srcStride,
                          int width,
                          int height,
                          int times,
                          uint8_t *dst,
                          int dstStride,
                          std::vector<uint8_t> &scratch)
{
    if (width < 1 || height < 1 || times < 1)
        return;
    if (times == 1) {
        halvePlane(src, srcStride, width, height, dst, dstStride);
        return;
    }
    constexpr int kMostSteps = 16;
    times = std::min(times, kMostSteps);
    Step steps[kMostSteps];
    size_t bytes = 0;
    int stepWidth = width;
    int stepHeight = height;
    for (int step = 0; step < times; ++step) {
        stepWidth = halvedSide(stepWidth);
        stepHeight = halvedSide(stepHeight);
        steps[step].width = stepWidth;
        steps[step].height = stepHeight;
        steps[step].stride = (stepWidth + 63) & ~63;
        // Only steps before the last take scratch: 3840 by 2160 halved twice needs step 1's two
        // rows of stride 1920, 3840 bytes.
        if (step + 1 < times)
            bytes += 2 * size_t(steps[step].stride);
    }
    // Scratch only grows; row pointers are taken after any resize, so it cannot move them.
    if (scratch.size() < bytes)
        scratch.resize(bytes);
    uint8_t *rows = scratch.data();
    for (int step = 0; step + 1 < times; ++step) {
        steps[step].rows = rows;
        rows += 2 * size_t(steps[step].stride);
    }
    for (int row = 0; row < stepHeight; ++row)
        writeHalvedRow(steps,
                       src,
                       srcStride,
                       width,
                       height,
                       times,
                       row,
                       dst + std::ptrdiff_t(row) * dstStride);
}

} // namespace Reelsmith::detail
