#pragma once

// Scales and converts pictures through libswscale (bilinear at the same size, bicubic when
// resizing; a resize from YUV into RGB goes through 4:4:4 at the new size; a 4:2:0 frame shrunk
// to a third or less first has its planes halved by two by two means, again while a third or
// less is left), keeping its contexts while the sizes and pixel formats stay the same. With more than one thread,
// libswscale's own slice threads each convert a band of output rows; the output bytes are the
// same at any thread count. A scaler belongs to its caller, who uses it from one thread at a time.

#include "Reelsmith/detail/FFmpegPointers.h"

#include <vector>

namespace Reelsmith::detail {

class FrameScaler
{
public:
    // threads below 1 count as 1.
    explicit FrameScaler(int threads = 1);
    ~FrameScaler();
    FrameScaler(const FrameScaler &) = delete;
    FrameScaler &operator=(const FrameScaler &) = delete;

    int threads() const { return m_threads; }
    // The next conversion makes its context with this many threads (below 1 counts as 1).
    void setThreads(int threads);
    // The same, and whether a resize is sharp (bicubic, through 4:4:4 into RGB: the default) or
    // cheap (bilinear, one step), for a picture shown too small for the difference to show.
    void setOptions(int threads, bool sharpResize);

    // Scales and converts src into dst's size and pixel format. Either frame may own its planes
    // or borrow them; neither is copied. False, with dst untouched, when either frame has no
    // pixels or a format the scaler cannot take, or when no context can be made.
    bool scale(const AVFrame *src, AVFrame *dst);

    // The slice threads for a conversion on an encoder's writing thread: enough to keep it well
    // under the encode of the same picture, few enough to leave the other jobs of a production
    // their cores.
    static int writerThreads();

private:
    struct Shape
    {
        int srcWidth = 0;
        int srcHeight = 0;
        int srcFormat = -1;
        int dstWidth = 0;
        int dstHeight = 0;
        int dstFormat = -1;
        bool operator==(const Shape &) const = default;
    };

    // How a resize of shape first halves the source's planes by two by two means (PlaneHalver):
    // the luma's and the chroma's count of halvings, and the format of the smaller picture they
    // make together. None (all zero) for a resize that takes the source as it is.
    struct Halvings
    {
        int luma = 0;
        int chroma = 0;
        int format = -1;
    };
    Halvings halvings(const Shape &shape) const;
    // The 4:4:4 format a resize of shape into packed RGB goes through, or AV_PIX_FMT_NONE for one
    // step.
    static int middleFormat(const Shape &shape);
    SwsContextPtr makeContext(int srcWidth,
                              int srcHeight,
                              int srcFormat,
                              int dstWidth,
                              int dstHeight,
                              int dstFormat) const;
    // The contexts (and middle picture) for shape; false when they cannot be made.
    bool prepare(const Shape &shape);

    int m_threads;
    bool m_sharpResize = true;
    Shape m_shape; // the shape the contexts were made for
    SwsContextPtr m_context;
    SwsContextPtr m_second; // from m_middle to the output, in two steps
    FramePtr m_middle;
    Halvings m_halvings; // of m_shape
    // Per plane, its samples after its halvings (a GRAY8 frame; none for a plane taken as it is).
    FramePtr m_halved[3];
    std::vector<uint8_t> m_halvingRows; // the rows between halvings (halvePlaneRepeatedly)
};

} // namespace Reelsmith::detail
