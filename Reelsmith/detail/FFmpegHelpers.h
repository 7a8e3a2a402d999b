#pragma once

// Small FFmpeg helpers that several engine classes need in the same form. Any thread.

#include "Reelsmith/detail/FFmpegPointers.h"

#include <QString>
#include <cstdint>

extern "C" {
#include <libavutil/rational.h>
}

namespace Reelsmith::detail {

// Engine time (microseconds) as an FFmpeg time base.
inline constexpr AVRational kEngineTimeBase{1, 1000000};

// av_strerror's text for an FFmpeg error code, for lastError() and the log.
QString ffmpegErrorText(int code);

// Answers an AVIOContext's seek callback over size bytes read at position: size for AVSEEK_SIZE;
// else moves position as whence says (SEEK_SET, SEEK_CUR or SEEK_END, AVSEEK_FORCE ignored) and
// answers it; AVERROR(ENOSYS), position unchanged, for any other whence.
int64_t answerSeek(int64_t &position, int64_t offset, int whence, int64_t size);

} // namespace Reelsmith::detail
