#include "Reelsmith/detail/LibrarySetup.h"

#include <QByteArray>
#include <algorithm>
#include <cstdarg>
#include <mutex>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

extern "C" {
#include <libavutil/log.h>
}

namespace Reelsmith {
Q_LOGGING_CATEGORY(lcFfmpeg, "discwright.reelsmith.ffmpeg", QtWarningMsg)
} // namespace Reelsmith

namespace Reelsmith::detail {

namespace {

// The most detailed FFmpeg level the category lets through.
int ffmpegLevelForCategory()
{
    if (lcFfmpeg().isDebugEnabled())
        return AV_LOG_DEBUG;
    if (lcFfmpeg().isInfoEnabled())
        return AV_LOG_INFO;
    if (lcFfmpeg().isWarningEnabled())
        return AV_LOG_WARNING;
    return AV_LOG_ERROR;
}

void emitLine(int level, const QByteArray &line)
{
    const QByteArray text = line.trimmed();
    if (text.isEmpty())
        return;
    if (level <= AV_LOG_FATAL)
        qCCritical(lcFfmpeg, "%s", text.constData());
    else if (level <= AV_LOG_WARNING)
        qCWarning(lcFfmpeg, "%s", text.constData());
    else if (level <= AV_LOG_INFO)
        qCInfo(lcFfmpeg, "%s", text.constData());
    else
        qCDebug(lcFfmpeg, "%s", text.constData());
}

// FFmpeg writes one line in several calls (a prefix, then the text): each thread gathers its own
// pieces until the line ends.
void logCallback(void *object, int level, const char *format, va_list args)
{
    if (level > av_log_get_level())
        return;
    thread_local int printPrefix = 1;
    thread_local QByteArray pending;
    thread_local int pendingLevel = AV_LOG_TRACE;
    char piece[1024];
    va_list copy;
    va_copy(copy, args);
    av_log_format_line2(object, level, format, copy, piece, int(sizeof piece), &printPrefix);
    va_end(copy);
    pending.append(piece);
    pendingLevel = std::min(pendingLevel, level);
    if (!pending.endsWith('\n'))
        return;
    emitLine(pendingLevel, pending);
    pending.clear();
    pendingLevel = AV_LOG_TRACE;
}

void tuneAllocator()
{
#if defined(__GLIBC__)
    // glibc gives every thread that allocates an arena of its own, up to eight per core. The
    // engine's decode, compose and encode threads (FFmpeg's frame and slice threads among
    // them) each free pictures into their arenas and keep the pages: with a few jobs at once
    // that was over a hundred megabytes of a production's peak. One arena per core keeps
    // the threads from contending without that.
    mallopt(M_ARENA_MAX, std::max(2, int(std::thread::hardware_concurrency())));
    // A block of a megabyte or more (a high-definition or 4K picture plane, a decoder's
    // buffer pool, a composed bitmap) is mapped on its own and given back when freed. Left to
    // itself glibc raises that limit to the largest block freed so far, and from then on such
    // blocks came from the arenas, which kept the pages of the decoders a job had closed: a
    // production of five high-definition clips peaked at 668 MB so and at 521 MB with the
    // limit fixed, for the same CPU time. Smaller blocks (standard-definition pictures made
    // for every frame) stay in the arenas, where reuse is cheap.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

// glibc reads the arena bound once, when a ninth arena is first wanted. Set any later (when the
// engine's first media opens, with the window system's and the thread pools' threads running
// already) it is never read: a thousand-title project's open, save and editor then left more than
// forty arenas, each keeping the free pages of its own threads. So the tuning is set when the
// library is loaded, before the program's first thread starts.
[[gnu::constructor]] void tuneAllocatorAtLoad()
{
    tuneAllocator();
}

} // namespace

void ensureLibrarySetUp()
{
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(ffmpegLevelForCategory());
        av_log_set_callback(logCallback);
    });
}

} // namespace Reelsmith::detail
