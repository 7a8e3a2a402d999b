#include "Reelsmith/detail/PictureHandOver.h"

extern "C" {
#include <libavutil/frame.h>
}

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace Reelsmith::detail {

void pictureReturned([[maybe_unused]] const AVFrame *frame)
{
#if defined(__SANITIZE_THREAD__)
    if (!frame)
        return;
    for (const AVBufferRef *buffer : frame->buf)
        if (buffer)
            __tsan_release(buffer->data);
#endif
}

void pictureReclaimed([[maybe_unused]] const AVFrame *frame)
{
#if defined(__SANITIZE_THREAD__)
    if (!frame)
        return;
    for (const AVBufferRef *buffer : frame->buf)
        if (buffer)
            __tsan_acquire(buffer->data);
#endif
}

} // namespace Reelsmith::detail
