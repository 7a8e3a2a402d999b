#pragma once

// Scales and converts pictures through libswscale (bilinear), keeping one context while the sizes
// and pixel formats stay the same. With more than one thread, libswscale's own slice threads each
// convert a band of output rows; the output bytes are the same at any thread count. A scaler
// belongs to its caller, who uses it from one thread at a time.

#include "Reelsmith/detail/FFmpegPointers.h"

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

    SwsContextPtr makeContext(const Shape &shape) const;

    int m_threads;
    Shape m_shape; // the shape m_context was made for
    SwsContextPtr m_context;
};

} // namespace Reelsmith::detail
