#pragma once

// The encoder's own colour conversion: an opaque RGBA picture (the byte order R, G, B, A; alpha
// is not read) to planar 4:2:0 of the same size, in the limited range of the BT.601 matrix, as
// libswscale converts by default. Luma per pixel; each chroma sample from the mean of its two by
// two pixels. Every page and composed title frame of a disc passes through it on the writing
// thread, where libswscale's general path took about a millisecond a frame.
//
// Any thread; the planes are the caller's.

#include <cstdint>

namespace Reelsmith::detail {

struct Yuv420Planes
{
    uint8_t *y = nullptr;
    uint8_t *u = nullptr;
    uint8_t *v = nullptr;
    int yStride = 0;
    int uStride = 0;
    int vStride = 0;
};

// False, writing nothing, for an odd or empty size (the caller's general path takes those).
// With fieldsApart (an interlaced picture, its two fields a field's time apart) each chroma
// sample is the mean of two pixels of each of two lines of one field, as 4:2:0 interlaced
// pictures are sampled: lines 4k and 4k + 2 make chroma line 2k, lines 4k + 1 and 4k + 3 chroma
// line 2k + 1; such a picture's height must be a multiple of four.
bool rgbaToYuv420(const uint8_t *rgba,
                  int stride,
                  int width,
                  int height,
                  const Yuv420Planes &out,
                  bool fieldsApart = false);

// The same conversion one pixel at a time, without vector code: the bytes the vector code must
// give.
bool rgbaToYuv420Plain(const uint8_t *rgba,
                       int stride,
                       int width,
                       int height,
                       const Yuv420Planes &out,
                       bool fieldsApart = false);

} // namespace Reelsmith::detail
