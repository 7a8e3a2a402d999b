#pragma once

// Which decoded pictures a video decoder may leave without its loop filter, for pictures that are
// shown much smaller than they are coded. Plain rules, callable from any thread.

#include <cstdint>

namespace Reelsmith::LoopFilterChoice {

// The decoder's skip_loop_filter (an AVDiscard) for a stream of codecId whose pictures have
// sourcePixels and are shown at shownPixels (0: not known, or not only at that size).
//
// The deblocking of H.264 and HEVC smooths block edges of a few pixels; a picture shrunk to a
// quarter of its samples or less averages each of those edges with the pixels beside it, and its
// deblocking no longer shows: leaving it out of the pictures no other picture predicts from (the
// only ones whose edges would otherwise carry on) changed the SSIM of a 1080p50 camera clip made
// a DVD frame by 0.00003, of a turned phone clip and a 4K clip by less, and saved a fifth of the
// 1080p decode. Every reference picture, and every picture of a larger shown size, keeps its
// filter. Other codecs keep theirs.
int unreferencedLoopFilter(int codecId, int64_t sourcePixels, int64_t shownPixels);

} // namespace Reelsmith::LoopFilterChoice
