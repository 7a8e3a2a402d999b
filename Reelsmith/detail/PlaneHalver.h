#pragma once

// One plane of 8-bit samples halved on both axes: each output sample is the rounded mean of its
// two by two source samples, (a + b + c + d + 2) / 4. A source with an odd width or height repeats
// its last column or row for the missing neighbours. FrameScaler shrinks a large decoded frame by
// half this way (again while a third or less is left) before its filtered resize, whose work
// grows with the source's size: each halving leaves the filtered step a quarter of the samples
// for the same picture.
//
// Any thread; the planes are the caller's.

#include <cstdint>
#include <vector>

namespace Reelsmith::detail {

// The halved size of a side: (side + 1) / 2.
constexpr int halvedSide(int side)
{
    return (side + 1) / 2;
}

// Writes halvedSide(width) x halvedSide(height) samples at dst. Nothing for an empty size.
void halvePlane(
    const uint8_t *src, int srcStride, int width, int height, uint8_t *dst, int dstStride);

// The plane halved `times` times over, each step as halvePlane, written at dst (each side halved
// that many times; nothing for an empty size or fewer than one step). The steps between go row
// by row, each row of a step made from its two rows of the step before just before it is
// needed: scratch (grown as needed) holds two rows of each step between, where whole planes of
// a 4K frame's steps would hold megabytes.
void halvePlaneRepeatedly(const uint8_t *src,
                          int srcStride,
                          int width,
                          int height,
                          int times,
                          uint8_t *dst,
                          int dstStride,
                          std::vector<uint8_t> &scratch);

// The same, one sample at a time, without vector code: the bytes the vector code must give.
void halvePlanePlain(
    const uint8_t *src, int srcStride, int width, int height, uint8_t *dst, int dstStride);

} // namespace Reelsmith::detail
