/*
 * Chooses skip_loop_filter: only H.264 and HEVC pictures shown at a quarter of their coded pixels
 * or fewer skip deblocking on non-reference pictures.
 */
#include "Reelsmith/media/LoopFilterChoice.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace Reelsmith::LoopFilterChoice {

int unreferencedLoopFilter(int codecId, int64_t sourcePixels, int64_t shownPixels)
{
    const bool filtersInLoop = codecId == AV_CODEC_ID_H264 || codecId == AV_CODEC_ID_HEVC;
    // A 1920×1080 source is 2073600 pixels; shown at 720×576 (414720), 4 × 414720 = 1658880 fits,
    // so the result is NONREF.
    if (!filtersInLoop || sourcePixels <= 0 || shownPixels <= 0 || shownPixels * 4 > sourcePixels)
        return AVDISCARD_DEFAULT;
    return AVDISCARD_NONREF;
}

} // namespace Reelsmith::LoopFilterChoice
