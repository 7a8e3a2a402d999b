#pragma once

#include <functional>
#include <memory>

namespace Reelsmith::detail {
class SideJob;
}

/**
 * While one lives on a thread, the demuxers and decoders that thread opens (LMMediaSource::open,
 * LMFFMediaStream::open) are made on a thread of the object's own, the calling thread waiting for
 * each: what a clip keeps for as long as it lives (its record, streams, medias and movie) is still
 * made by the calling thread, and only the open's own blocks come from the other thread's.
 *
 * For opening a project's clips one after the other, each kept idle: a probe reads and decodes
 * with buffers of hundreds of kB, and an idle clip lets its demuxer and decoders go soon after.
 * Made on the same thread, those buffers lay between one clip's lasting blocks and the next's,
 * and once freed left pages the allocator could not give back, each holding a few of the lasting
 * blocks: some 8 MB for a thousand clips. Made on their own thread, they are freed into an arena
 * that empties once the clips are idle, and the lasting blocks lie together.
 *
 * The thread that made it, only; scopes nest (the innermost is used). What the opens answer is
 * the same with or without one. An open must not be asked for while holding the codec lock
 * (LMCodecLocker): the aside thread takes it to probe and to open decoders.
 */
class LMOpenAside
{
public:
    LMOpenAside();
    ~LMOpenAside();
    LMOpenAside(const LMOpenAside &) = delete;
    LMOpenAside &operator=(const LMOpenAside &) = delete;

    /**
     * Runs open on the aside thread of this thread's innermost scope and returns once it has run;
     * runs it at once, here, without a scope.
     */
    static void run(const std::function<void()> &open);
    /** Opens run aside since the process started; for tests. */
    static int runCount();

private:
    std::unique_ptr<Reelsmith::detail::SideJob> m_side;
    LMOpenAside *m_outer = nullptr;
};
