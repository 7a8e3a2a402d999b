#include "Reelsmith/detail/PictureHandOver.h"

extern "C" {
#include <libavutil/frame.h>
}

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace Reelsmith::detail {

namespace {

// Each of the frame's buffers, by its data, which every reference to the buffer shares.
template <typename Mark> void markBuffers(const AVFrame *frame, Mark mark)
{
    if (!frame)
        return;
    for (const AVBufferRef *buffer : frame->buf)
        if (buffer)
            mark(buffer->data);
}

} // namespace

void pictureReturned([[maybe_unused]] const AVFrame *frame)
{
#if defined(__SANITIZE_THREAD__)
    markBuffers(frame, [](void *data) { __tsan_release(data); });
#endif
}

void pictureReclaimed([[maybe_unused]] const AVFrame *frame)
{
#if defined(__SANITIZE_THREAD__)
    markBuffers(frame, [](void *data) { __tsan_acquire(data); });
#endif
}

} // namespace Reelsmith::detail
