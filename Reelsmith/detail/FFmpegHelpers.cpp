/*
 * Turns an FFmpeg error code into readable text, and answers an AVIOContext seek request over a
 * known byte count by moving the caller's position.
 */
#include "Reelsmith/detail/FFmpegHelpers.h"

#include <cstdio>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

namespace Reelsmith::detail {

QString ffmpegErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

int64_t answerSeek(int64_t &position, int64_t offset, int whence, int64_t size)
{
    // The size query is tested before the switch, because AVSEEK_SIZE arrives ORed into whence,
    // and it leaves position untouched.
    if (whence & AVSEEK_SIZE)
        return size;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        position = offset;
        break;
    case SEEK_CUR:
        position += offset;
        break;
    // Offsets are relative to the end: offset -10 over 100 bytes sets position to 90.
    case SEEK_END:
        position = size + offset;
        break;
    default:
        return AVERROR(ENOSYS);
    }
    return position;
}

} // namespace Reelsmith::detail
