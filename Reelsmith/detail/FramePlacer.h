#pragma once

// Puts a decoded picture into its place in an output frame of 8-bit 4:2:0 without leaving YUV:
// resized to the place's size before any turn (FrameScaler), turned by quarter turns plane by
// plane, black around it. A title whose clip is only turned upright and fitted into the frame
// (a phone's portrait clip, a 4:3 tape in a 16:9 title) then costs one resize of its samples,
// where a drawn picture costs a conversion to RGBA, a composition and a conversion back.
//
// A placer belongs to its caller, who uses it from one thread at a time; the functions below it
// may be called from any thread on the caller's planes.

#include "Reelsmith/detail/FrameScaler.h"

#include <QRect>
#include <cstdint>

namespace Reelsmith::detail {

// Writes a plane of width x height samples turned by quarterTurns quarter turns clockwise (as a
// picture on the screen turns; taken modulo 4, negative counts counter-clockwise): dst then holds
// height x width samples for an odd count, width x height for an even one.
void turnPlane(const uint8_t *src,
               int srcStride,
               int width,
               int height,
               uint8_t *dst,
               int dstStride,
               int quarterTurns);

// The place a picture fills in a frame of frameSize, from its rectangle there: whole even pixels
// (so that its chroma starts and ends at whole chroma samples), within the frame. Empty when
// nothing of it is left.
QRect evenPlaceIn(const QRectF &rect, const QSize &frameSize);

class FramePlacer
{
public:
    // threads: libswscale's slice threads for the resize (below 1 counts as 1).
    explicit FramePlacer(int threads = 1);

    // Whether frames of this pixel format can be placed into: planar 8-bit 4:2:0.
    static bool placesInto(int format);

    // Writes src into dst: resized, turned by quarterTurns quarter turns clockwise, into place
    // (an evenPlaceIn rectangle of dst), the rest of dst black. False, with dst's picture left
    // unspecified, when the formats or the place do not fit or the resize fails.
    bool place(const AVFrame *src, int quarterTurns, const QRect &place, AVFrame *dst);

private:
    FrameScaler m_scaler;
    FramePtr m_upright; // the resized picture before its turn
};

} // namespace Reelsmith::detail
