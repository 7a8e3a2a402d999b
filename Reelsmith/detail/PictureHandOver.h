#pragma once

// A picture's buffers come back to whoever writes them next through FFmpeg's reference counts
// and buffer pools, kept with atomics inside libraries the thread checker does not see. The
// checker then takes the encoder's reading of a picture (its copy of our buffer, made through an
// intercepted memcpy) and our next drawing into the same buffer for a race: suppressed, but
// weighed again for every eight bytes of every picture, which made a title of a second take
// minutes. The two calls below tell the checker of that order; without the checker they do
// nothing.
//
// Any thread.

struct AVFrame;

namespace Reelsmith::detail {

// Called by the thread that has finished reading frame's buffers, before it lets them go.
void pictureReturned(const AVFrame *frame);
// Called by the thread about to write frame's buffers, once FFmpeg has said they are its own
// again (writable, or just taken from a pool).
void pictureReclaimed(const AVFrame *frame);

} // namespace Reelsmith::detail
